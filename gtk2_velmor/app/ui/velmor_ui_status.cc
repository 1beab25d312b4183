/*
 * Turns engine and session state into the short texts of the status labels. Two free functions,
 * dsp_load_markup() and disk_space_texts(), only build strings from the numbers they are given;
 * the class methods fetch the numbers and hand the result to a label. every_second() drives the
 * load, disk, timecode and peak-file labels, then reports changes of the session's dirty state to
 * the NSM client. _session may be null, so the methods that read it test it first and show a
 * placeholder, an empty text or a zero count. Labels that carry tags go through set_markup(), so
 * free text such as a path has to be escaped beforehand.
 */
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <optional>

#include "zelt/compose.h"

#include "velmor/backend/audioengine.h"
#include "velmor/mixer/route.h"
#include "velmor/session/session.h"
#include "velmor/media/source_factory.h"
#include "velmor/mixer/track.h"
#include "velmor/transport/timecode_transport_master.h"
#include "velmor/transport/transport_master_manager.h"

#include "temporal/timecode.h"

#include "zedor2ezu/utils.h"

#include "widgets/misc_widgets.h"

#include "event_loop/timers.h"
#include "utils/utils.h"

#include "app/support/nsmclient.h"
#include "program/program.h"
#include "app/ui/velmor_ui.h"
#include "editing/editor/public_editor.h"

using namespace std;

namespace {

// The leading blank lets this follow "<span" or an attribute directly; the empty string used in
// its place then leaves a valid tag.
const char* const warning_colors = " background=\"red\" foreground=\"white\"";

// The text is put into the markup unescaped, so it must hold no "&" or "<". Pass false for
// trailing_blank when the surrounding format supplies its own blank, as update_sample_rate() does.
std::string
caption (std::string const& text, bool trailing_blank = true)
{
	return string_compose ("<span weight=\"ultralight\">%1</span>:", text) + (trailing_blank ? " " : "");
}

} // namespace

namespace VELMOR_UI_SUPPORT {

// load is a percentage. Colour is decided on the unrounded value, so 90.4 is shown as "90%" but
// already in warning colours.
std::string
dsp_load_markup (float load, uint32_t xruns, bool freewheeling)
{
	char buf[256];
	// A high load while freewheeling is not marked as a warning.
	const char* colors = (load > 90 && !freewheeling) ? warning_colors : "";

	// The count never takes more than four digits: 9999 is shown as "(9999)", 10000 as "(>10k)".
	if (xruns >= 10000) {
		snprintf (buf, sizeof (buf), "<span face=\"monospace\"%s>%2.0f%%</span> (>10k)", colors, load);
	} else if (xruns > 0) {
		snprintf (buf, sizeof (buf), "<span face=\"monospace\"%s>%2.0f%%</span> (%d)", colors, load, (int) xruns);
	} else {
		snprintf (buf, sizeof (buf), "<span face=\"monospace\"%s>%2.0f%%</span>", colors, load);
	}
	return caption (_("DSP")) + buf;
}

// Fills both strings on each path. A negative time means unknown and gives plain text without
// tags; other times give markup.
void
disk_space_texts (float seconds, bool flac, std::string& markup, std::string& tooltip)
{
	if (seconds < 0) {
		markup = _("N/A");
		tooltip = _("Unknown");
		return;
	}

	char buf[64];
	/* the hours of a room without limit (the largest duration) fit no clock:
	 * converting them would overflow, and the tooltip says what the label does */
	const bool clock_fits = seconds < 3600.f * (float) std::numeric_limits<int>::max ();
	if (clock_fits) {
		// Whole seconds are cut, not rounded: 3725.9 becomes 3725, shown as 01h:02m:05s. The test
		// above also keeps the hours within an int.
		const int64_t whole = (int64_t) floorf (seconds);
		const int hrs = (int) (whole / 3600);
		const int mins = (int) ((whole / 60) % 60);
		const int secs = (int) (whole % 60);
		snprintf (buf, sizeof (buf), _("%02dh:%02dm:%02ds"), hrs, mins, secs);
		tooltip = string_compose ("%1: %2", _("Available record time"), buf);
	}

	std::string cap = caption (_("Rec"));
	// FLAC files shrink by an amount that depends on the material, so the time is shown as a lower
	// bound. ">24h" is a bound already and gets no extra sign.
	if (seconds <= 86400 && flac) {
		cap += "\u2265";
	}

	std::string value;
	// The unit gets coarser as the time grows. Up to 99 minutes it is minutes (5940 s gives
	// "99m"), up to 9 hours it is tenths of an hour (7200 s gives "2.0h"), and up to a day it is
	// whole hours (36000 s gives "10h").
	if (seconds > 86400.f) {
		value = _(">24h");
	} else if (seconds > 32400.f) {
		snprintf (buf, sizeof (buf), "%.0f", seconds / 3600.f);
		value = std::string (buf) + S_("hours|h");
	} else if (seconds > 5940.f) {
		snprintf (buf, sizeof (buf), "%.1f", seconds / 3600.f);
		value = std::string (buf) + S_("hours|h");
	} else {
		snprintf (buf, sizeof (buf), "%.0f", seconds / 60.f);
		value = std::string (buf) + S_("minutes|m");
	}
	markup = cap + value;
	if (!clock_fits) {
		tooltip = string_compose ("%1: %2", _("Available record time"), value);
	}
}

} // namespace VELMOR_UI_SUPPORT

// Gives other code the caption style used here, since caption() itself is local to this file.
std::string
VELMOR_UI::status_markup_caption (std::string const& c, bool trailing_blank) const
{
	return caption (c, trailing_blank);
}

void
VELMOR_UI::update_sample_rate ()
{
	std::string cap = caption (_("Audio"), false);
	VELMOR::AudioEngine* engine = VELMOR::AudioEngine::instance ();

	if (!engine || !engine->running () || engine->sample_rate () == 0) {
		sample_rate_label.set_markup (cap + _("none"));
		return;
	}

	const VELMOR::samplecnt_t rate = engine->sample_rate ();
	// Microseconds to milliseconds: a cycle of 21333 us is shown as "21.3".
	const double latency = (int64_t) engine->usecs_per_cycle () * 0.001;
	char lbuf[32];
	snprintf (lbuf, sizeof (lbuf), "%4.1f", latency);

	// The engine may run at another rate than the session was made for; the rate is then shown in
	// warning colours.
	const bool mismatch = _session && _session->nominal_sample_rate () != rate;

	sample_rate_label.set_markup (string_compose ("%1 <span%2>%3</span> %4 %5", cap, mismatch ? warning_colors : "",
	                                              VELMOR_UI_UTILS::rate_as_string ((float) rate), lbuf, _("ms")));
}

void
VELMOR_UI::update_cpu_load ()
{
	VELMOR::AudioEngine* engine = VELMOR::AudioEngine::instance ();
	const uint32_t xruns = _session ? _session->get_xrun_count () : 0;
	const float load = engine ? engine->get_dsp_load () : 0.f;
	const bool freewheeling = engine && engine->freewheeling ();

	dsp_load_label.set_markup (VELMOR_UI_SUPPORT::dsp_load_markup (load, xruns, freewheeling));

	// The tooltip has one more decimal than the label and, once there are xruns, says how to clear
	// them.
	char buf[256];
	if (xruns >= 10000) {
		snprintf (buf, sizeof (buf), "%.1f%% X: >10k\n%s", load, _("Shift+Click to clear xruns."));
	} else if (xruns > 0) {
		snprintf (buf, sizeof (buf), "%.1f%% X: %u\n%s", load, xruns, _("Shift+Click to clear xruns."));
	} else {
		snprintf (buf, sizeof (buf), "%.1f%%", load);
	}
	VelmorWidgets::set_tooltip (dsp_load_label, caption (_("DSP")) + buf);
}

// Adds to rec_enabled_streams and never resets it, so the caller must zero it before going through
// the routes. A route that is not a track, or a track that is not armed, adds nothing; an armed
// track with two inputs adds 2.
void
VELMOR_UI::count_recenabled_streams (VELMOR::Route& route)
{
	VELMOR::Track* track = dynamic_cast<VELMOR::Track*> (&route);
	if (track && track->rec_enable_control () && track->rec_enable_control ()->get_value ()) {
		rec_enabled_streams += track->n_inputs ().n_total ();
	}
}

void
VELMOR_UI::update_disk_space ()
{
	// Stays negative, which means unknown, when there is no session, no sample rate or no figure
	// for the room.
	float seconds = -1;

	/* the room left where the recordings go (the session's sound folder,
	 * which may lie on another disk than the session), in samples of the
	 * session's recording format */
	const std::optional<VELMOR::samplecnt_t> room = _session ? _session->available_capture_duration () : std::nullopt;
	const VELMOR::samplecnt_t rate = _session ? _session->sample_rate () : 0;

	if (rate != 0 && room) {
		// The largest count stands for no limit. It must not reach the division below, which would
		// turn it into an ordinary finite time.
		if (*room == std::numeric_limits<VELMOR::samplecnt_t>::max ()) {
			seconds = VELMOR_UI_SUPPORT::unlimited_record_seconds;
		} else {
			double samples = (double) *room;
			rec_enabled_streams = 0;
			std::shared_ptr<VELMOR::RouteList const> routes = _session->get_routes ();
			for (auto const& r : *routes) {
				count_recenabled_streams (*r);
			}
			// The room is shared by all armed streams: 28800000 samples at 48000 with two streams
			// give 300 s, shown as "5m". With none armed it is left undivided, as for a single
			// stream, which also avoids dividing by zero.
			if (rec_enabled_streams) {
				samples /= rec_enabled_streams;
			}
			seconds = (float) (samples / (double) rate);
		}
	}

	format_disk_space_label (seconds);
}

void
VELMOR_UI::format_disk_space_label (float seconds)
{
	const bool flac = _session && _session->config.get_native_file_header_format () == VELMOR::FLAC;
	std::string markup;
	std::string tooltip;
	VELMOR_UI_SUPPORT::disk_space_texts (seconds, flac, markup, tooltip);
	// Follows the rule of disk_space_texts(): a negative time yields plain text, anything else
	// markup.
	if (seconds < 0) {
		disk_space_label.set_text (markup);
	} else {
		disk_space_label.set_markup (markup);
	}
	VelmorWidgets::set_tooltip (disk_space_label, tooltip);
}

void
VELMOR_UI::update_timecode_format ()
{
	std::string cap = caption (S_("Timecode|TC"));
	if (!_session) {
		timecode_format_label.set_markup (cap + _("n/a"));
		return;
	}
	/* a timecode master (MTC, LTC) that hears a format other than the
	 * session's shows it in warning colours */
	const Timecode::TimecodeFormat format = _session->config.get_timecode_format ();
	bool mismatch = false;
	std::shared_ptr<VELMOR::TransportMaster> tm;
	if (VELMOR::TransportMasterManager::exists ()) {
		tm = VELMOR::TransportMasterManager::instance ().current ();
	}
	if (tm && (tm->type () == VELMOR::MTC || tm->type () == VELMOR::LTC)) {
		std::shared_ptr<VELMOR::TimecodeTransportMaster> tcm = std::dynamic_pointer_cast<VELMOR::TimecodeTransportMaster> (tm);
		// Only a locked master is compared. If the cast fails, there is no mismatch to show.
		mismatch = tcm && tcm->locked () && tcm->apparent_timecode_format () != format;
	}
	timecode_format_label.set_markup (string_compose ("%1<span%2>%3</span>", cap, mismatch ? warning_colors : "",
	                                                  Timecode::timecode_format_name (format)));
}

// Refreshes both latency labels on the playback call only; a capture call leaves them as they are.
void
VELMOR_UI::session_latency_updated (bool for_playback)
{
	if (!for_playback) {
		return;
	}
	if (!_session) {
		pdc_info_label.set_text (string_compose (_("PDC: %1"), "--"));
		latency_info_label.set_text (string_compose (_("I/O Latency: %1"), "--"));
		return;
	}
	const float rate = _session->nominal_sample_rate ();
	pdc_info_label.set_text (string_compose (_("PDC: %1"), VELMOR_UI_UTILS::samples_as_time_string (_session->worst_route_latency (), rate)));
	/* an input fed through paths of different latency has no one latency to
	 * align a recording by: that is shown in place of a figure */
	VELMOR::AudioEngine* engine = VELMOR::AudioEngine::instance ();
	if (engine && engine->check_for_ambiguous_latency (true)) {
		latency_info_label.set_markup (string_compose (_("I/O Latency: %1%2%3"), "<span background=\"red\" foreground=\"white\">", _("ambiguous"), "</span>"));
	} else {
		latency_info_label.set_text (string_compose (_("I/O Latency: %1"), VELMOR_UI_UTILS::samples_as_time_string (_session->io_latency (), rate)));
	}
}

void
VELMOR_UI::update_peak_thread_work ()
{
	const int c = VELMOR::SourceFactory::peak_work_queue_length ();
	if (c < 1) {
		peak_thread_work_label.set_markup ("");
		return;
	}
	char buf[64];
	// One or two queued jobs are shown plainly, three or more in warning colours.
	snprintf (buf, sizeof (buf), "<span %s>%d</span>", c > 2 ? warning_colors : "", c);
	peak_thread_work_label.set_markup (caption (_("PkBld")) + buf);
}

void
VELMOR_UI::update_format ()
{
	if (!_session) {
		format_label.set_text ("");
		return;
	}
	std::string s = string_compose ("<span weight=\"ultralight\">%1</span>: ", _("File"));

	// There is no default case, so a format without an entry adds nothing to the text. A new
	// format needs its own case here.
	switch (_session->config.get_native_file_header_format ()) {
		case VELMOR::BWF: s += "BWF"; break;
		case VELMOR::WAVE: s += "WAV"; break;
		case VELMOR::WAVE64: s += "WAV64"; break;
		case VELMOR::CAF: s += "CAF"; break;
		case VELMOR::AIFF: s += "AIFF"; break;
		case VELMOR::iXML: s += "iXML"; break;
		case VELMOR::RF64: s += _("RF64"); break;
		case VELMOR::RF64_WAV: s += "RF64/WAV"; break;
		case VELMOR::MBWF: s += "MBWF"; break;
		case VELMOR::FLAC: s += "FLAC"; break;
	}
	s += " ";
	switch (_session->config.get_native_file_data_format ()) {
		case VELMOR::FormatFloat: s += "32-float"; break;
		case VELMOR::FormatInt24: s += "24-int"; break;
		case VELMOR::FormatInt16: s += "16-int"; break;
	}
	format_label.set_markup (s);
}

void
VELMOR_UI::update_path_label ()
{
	// A folder named "A & B" would be invalid markup if it were not escaped.
	std::string path = _session ? Zedor2ezu::markup_escape_text (_session->path ()) : std::string ("-");
	session_path_label.set_markup (string_compose ("<span weight=\"ultralight\">%1</span>: %2", _("Path"), path));
}

void
VELMOR_UI::update_wall_clock ()
{
	time_t now = time (nullptr);
	struct tm tm_now;
	localtime_r (&now, &tm_now);
	// The label is touched only when the minute changes, however often this is called. The stored
	// minute needs a start value outside 0 to 59 for the first call to be sure to write.
	if (tm_now.tm_min != _last_wall_clock_minute) {
		char buf[16];
		snprintf (buf, sizeof (buf), "%02d:%02d", tm_now.tm_hour, tm_now.tm_min);
		wall_clock_label.set_text (buf);
		_last_wall_clock_minute = tm_now.tm_min;
	}
}

void
VELMOR_UI::every_point_one_seconds ()
{
	if (editor) {
		editor->build_region_boundary_cache ();
	}
}

void
VELMOR_UI::every_second ()
{
	update_cpu_load ();
	update_disk_space ();
	update_timecode_format ();
	update_peak_thread_work ();

	if (_nsm && _nsm->is_active ()) {
		_nsm->check (0);
		if (_session) {
			// nsm_last_dirty holds the state last reported, so each change is sent once and not
			// again every second.
			if (_session->dirty () && !nsm_last_dirty) {
				_nsm->is_dirty ();
				nsm_last_dirty = true;
			} else if (!_session->dirty () && nsm_last_dirty) {
				_nsm->is_clean ();
				nsm_last_dirty = false;
			}
		}
	}
}

// Gives half a timecode frame in milliseconds, scaled by actual over nominal rate: 25 fps at equal
// rates gives 500 / 25 = 20. A zero divisor gives 40 instead.
unsigned int
VELMOR_UI::fps_interval_for (double timecode_fps, double actual_rate, double nominal_rate)
{
	if (timecode_fps == 0 || nominal_rate == 0) {
		return 40;
	}
	unsigned int interval = (unsigned int) floor (500.0 * actual_rate / (timecode_fps * nominal_rate));
	// High frame rates are held at 8 ms: 100 fps would give 5.
	return interval <= 8 ? 8 : interval;
}

// Sets the interval of the fps timer that start_clocking() may connect to. Without a session the
// earlier interval stays.
void
VELMOR_UI::set_fps_timeout_connection ()
{
	if (!_session) {
		return;
	}
	unsigned int interval = fps_interval_for (_session->timecode_frames_per_second (), _session->sample_rate (), _session->nominal_sample_rate ());
	Timers::set_fps_interval (interval);
}
