#pragma once

/* The program's time display and entry widget: one position or duration in
 * one of five modes (timecode, bars and beats, minutes and seconds, seconds,
 * samples), drawn centred on a rounded background, with two small info
 * buttons the owner may place. An editable clock takes new values from the
 * keyboard like a calculator (digits fill from the right), from the wheel
 * and from vertical drags over a digit group. */

#include <string>
#include <vector>

#include <pango/pango.h>
#include <pangomm/layout.h>
#include <sigc++/signal.h>

#include "temporal/timeline.h"
#include "zelt/signals.h"

#include "velmor/session/session_handle.h"
#include "velmor/util/types.h"

#include "widgets/cairo_widget.h"
#include "widgets/velmor_button.h"

namespace Gtk {
class Menu;
}

/* A clock that shows a position or a duration in one of several modes
 * (timecode, bars and beats, minutes and seconds, seconds, samples) and lets the
 * user type or drag a new value. A widget owned by whoever packs it; GUI thread. */
class AudioClock : public CairoWidget, public VELMOR::SessionHandlePtr
{
public:
	enum Mode {
		Timecode = 0,
		BBT = 1,
		MinSec = 2,
		Seconds = 3,
		Samples = 4
	};

	enum Field {
		NoField = 0,
		TimecodeHours,
		TimecodeMinutes,
		TimecodeSeconds,
		TimecodeFrames,
		MinSecHours,
		MinSecMinutes,
		MinSecSeconds,
		MinSecMilliseconds,
		BBTBars,
		BBTBeats,
		BBTTicks,
		SecondsWhole,
		SecondsTenths,
		SamplesAll
	};

	/* `transient`: not kept in the list of clocks (a dialog's); `follows_playhead`: the
	 * playhead drives it; `duration`: it shows a length; `accept_on_focus_out`: an edit
	 * is taken when the clock loses the keyboard */
	AudioClock (std::string const& clock_name, bool transient, std::string const& widget_name,
	            bool editable, bool follows_playhead, bool duration = false, bool with_info = false,
	            bool accept_on_focus_out = false);
	// Leaves the list of clocks.
	~AudioClock () override;

	/* Every clock made with transient false, in the order made. */
	static std::vector<AudioClock*> clocks;

	std::string const& name () const { return _name; }
	Mode mode () const { return _mode; }
	bool off () const { return _off; }
	bool is_duration () const { return _is_duration; }
	bool editing () const { return _editing; }
	bool editable () const { return _editable; }
	bool negative_allowed () const { return _negative_allowed; }

	/* shows a position (a hidden clock only with `force`; nothing without a session);
	 * set_duration shows a length */
	virtual void set (Temporal::timepos_t const&, bool force = false, bool round_to_bar = false);
	void set_duration (Temporal::timecnt_t const&, bool force = false);
	/* another display mode (a duration shown keeps its length); announced by ModeChanged */
	virtual void set_mode (Mode);
	/* an "off" clock shows no value (the value is kept) */
	void set_off (bool);
	/* follows the session's timecode format and tempo map */
	// The mode and on/off state saved for the clock's name (in the session's
	// "ClockModes", else the GUI's clock settings) are taken up, and the GUI
	// option "clock-display-limit" caps what is shown.
	void set_session (VELMOR::Session*) override;

	void set_widget_name (std::string const&);
	void set_colors ();
	void set_active_state (Zedor2ezu::ActiveState) override;
	// the text's horizontal and vertical scale; redraws
	void set_scale (double x, double y);
	/* the scale the text is drawn at, across and down */
	double x_scale () const { return _xscale; }
	double y_scale () const { return _yscale; }
	void set_corner_radius (double);
	void dpi_reset ();
	void set_editable (bool yn) { _editable = yn; }
	void set_negative_allowed (bool yn) { _negative_allowed = yn; }

	/* The value shown: the last position, or the duration. */
	Temporal::timepos_t last_when () const { return _last_time.position (); }
	// In BBT mode (with a session) the duration is read back from the text
	// shown, measured from `pos`; otherwise the last value set.
	Temporal::timecnt_t current_duration (Temporal::timepos_t pos = Temporal::timepos_t ()) const;
	/* The text shown now. */
	std::string text () const;
	/* The sample count of a position, as every clock computes it. */
	// Superclocks at the engine's most recent rate, truncated.
	static VELMOR::samplepos_t sample_count (Temporal::timepos_t const&);

	/* Keyboard editing.
	 * Keyboard editing: end_edit takes the typed value when it is valid for the mode
	 * (ValueChanged), or goes back to the old text; end_edit_relative adds (or takes)
	 * the typed value to (from) the one shown. */
	// start_edit keeps the text shown, so a cancelled edit can go back to it,
	// and takes the keyboard focus; `focus` is start_edit with no field.
	void start_edit (Field f = NoField);
	void focus ();
	void end_edit (bool accept);
	void end_edit_relative (bool add);
	std::string const& edit_string () const { return _edit_string; }
	std::string const& input_string () const { return _input_string; }

	/* Validation and conversion of clock texts (0 without a session). */
	// A timecode needs hours below 24, minutes and seconds below 60 and a frame
	// the session's rate has; a BBT position needs a bar of 1 or more (beat 0
	// becomes beat 1) and ticks up to one beat.
	bool timecode_validate_edit (std::string const&);
	bool bbt_validate_edit (std::string&);
	bool minsec_validate_edit (std::string const&);
	VELMOR::samplepos_t samples_from_timecode_string (std::string const&) const;
	VELMOR::samplepos_t samples_from_bbt_string (Temporal::timepos_t const&, std::string const&) const;
	VELMOR::samplepos_t sample_duration_from_bbt_string (Temporal::timepos_t const&, std::string const&) const;
	VELMOR::samplepos_t samples_from_minsec_string (std::string const&) const;
	VELMOR::samplepos_t samples_from_seconds_string (std::string const&) const;
	VELMOR::samplepos_t samples_from_audiosamples_string (std::string const&) const;
	// The typed text as a distance in the clock's mode.
	Temporal::timecnt_t parse_as_distance (std::string const&);

	/* Pointer support. */
	// One unit of a field (one bar at `pos`, one beat, one tick, one frame ...):
	// what a wheel turn or a pixel of drag moves it by.
	Temporal::timecnt_t get_incremental_step (Field, Temporal::timepos_t const&);
	// the field a character index of the text falls in, for the current mode
	Field index_to_field (int index) const;
	/* shows the playhead's position (nothing without a session); locate moves the
	 * playhead to the position shown (not for a duration, nor while recording) */
	void set_from_playhead ();
	void locate ();
	// The text shown (the one before an edit while editing), without its
	// leading spaces.
	void copy_text_to_clipboard () const;
	// The context menu, built on its first use.
	virtual void build_ops_menu ();
	Gtk::Menu* ops_menu () const { return _ops_menu; }

	/* Formats a sample count as hours:minutes:seconds with a number of decimals. */
	static void print_minsec (VELMOR::samplepos_t, char* buf, size_t bufsize, float sample_rate, int decimals = 3);

	void render (Cairo::RefPtr<Cairo::Context> const&, cairo_rectangle_t*) override;

	// The user set a new value (typed, scrolled or dragged); ModeChanged follows
	// a change of the display mode.
	sigc::signal<void> ValueChanged;
	sigc::signal<void> ModeChanged;

	// The info buttons of a clock made `with_info`: the transport master and its
	// delta, or the tempo and the time signature; the owner packs them.
	VelmorWidgets::VelmorButton _left_info_button;
	VelmorWidgets::VelmorButton _right_info_button;

protected:
	void on_realize () override;
	void on_size_request (Gtk::Requisition*) override;
	void on_style_changed (Glib::RefPtr<Gtk::Style> const&) override;
	// A first-button press on an editable clock starts a drag of the field
	// under the pointer; a release without vertical motion starts editing; the
	// context menu opens on its button. Nothing happens without a session or while
	// recording.
	bool on_button_press_event (GdkEventButton*) override;
	bool on_button_release_event (GdkEventButton*) override;
	// The wheel moves the field under the pointer by one step (ten with the
	// Primary modifier); a position stops at zero unless negatives are allowed.
	bool on_scroll_event (GdkEventScroll*) override;
	bool on_motion_notify_event (GdkEventMotion*) override;
	bool on_key_press_event (GdkEventKey*) override;
	bool on_key_release_event (GdkEventKey*) override;
	bool on_enter_notify_event (GdkEventCrossing*) override;
	bool on_leave_notify_event (GdkEventCrossing*) override;
	// Losing the keyboard ends an edit, taken only with `accept_on_focus_out`.
	bool on_focus_out_event (GdkEventFocus*) override;

	void set_clock_dimensions (Gtk::Requisition&);
	// Redraws on a change of the sync source or, in Timecode mode, of the
	// timecode offset (not for a clock that allows negatives).
	void session_configuration_changed (std::string);
	void tempo_map_changed ();
	// Shows the current value again, hidden or not.
	void redisplay_forced ();

	Gtk::Menu* _ops_menu;
	Mode _mode;
	std::string _name;
	bool _is_duration;
	bool _editable;
	bool _follows_playhead;
	bool _accept_on_focus_out;
	bool _off;
	bool _negative_allowed;
	bool _edit_is_negative;
	// the largest position shown (the GUI's display limit); beyond it arrows
	Temporal::timepos_t _limit_pos;
	Glib::RefPtr<Pango::Layout> _layout;
	bool _with_info;
	PangoAttribute* _editing_attr;
	PangoAttribute* _foreground_attr;
	Pango::AttrList _normal_attributes;
	Pango::AttrList _editing_attributes;
	int _first_height;
	int _first_width;
	int _layout_height;
	int _layout_width;
	double _corner_radius;
	// where typed digits land in the text, from the right; empty for Samples,
	// whose digits are typed as a whole
	std::vector<int> _insert_map;
	bool _editing;
	// the text while editing, the text before the edit, and the digits typed
	std::string _edit_string;
	std::string _pre_edit_string;
	std::string _input_string;
	// the value last set: a duration, or a position kept as its position part
	Temporal::timecnt_t _last_time;
	// a drag: where it began, the pointer's last y, the pixels not yet applied
	// and the field it moves
	bool _dragging;
	double _drag_start_y;
	double _drag_y;
	double _drag_accum;
	Field _drag_field;
	double _bg_rgba[4];
	double _cursor_rgba[4];
	/* the tallest text drawn, in pixels: any screen is smaller */
	static constexpr double max_text_height = 4096.0;
	double _xscale;
	double _yscale;
	bool _hovering;
	ZELT::ScopedConnection _tempo_map_connection;
	sigc::connection _colors_connection;
	sigc::connection _dpi_connection;

private:
	void show_text (std::string const&);
	void set_timecode (Temporal::timepos_t const&);
	void set_bbt (Temporal::timecnt_t const&);
	void set_minsec (Temporal::timepos_t const&);
	void set_seconds (Temporal::timepos_t const&);
	void set_samples (Temporal::timepos_t const&);
	// Arrows instead of a value beyond the display limit.
	void set_out_of_bounds (bool negative);
	// Shows `off_text` for a clock that is off, or the arrows for a position
	// beyond the limit either side; false where a value is to be shown.
	bool shows_no_value (Temporal::timepos_t const&, char const* off_text);
	// Validates the edit string in the clock's mode; a refused one brings the
	// old value back and editing goes on.
	bool edit_accepted ();
	// The info buttons show the transport master (internal, pending, or the
	// external one with its delta).
	void set_slave_info ();
	void finish_set (Temporal::timepos_t const&, bool buttons);
	void clear_info ();
	void format_by_mode (Temporal::timepos_t const& w, Temporal::timecnt_t const* duration, bool round_to_bar);
	void show_edit_status (int n);
	// Puts the typed digits into the text before the edit, right to left along
	// _insert_map; the number of characters from the first typed one to the end.
	int merge_input_and_edit_string ();
	void edit_text_changed (int n);
	void drop_focus ();
	bool recording () const;
	// the field under a point of the widget, NoField off the text
	Field field_at (double x, double y) const;
	// the session's, or the engine's most recent without a session
	double sample_rate () const;
	VELMOR::samplepos_t bbt_parse (std::string const&, bool duration, Temporal::timepos_t const& at) const;
	Temporal::timecnt_t parse_as_timecode_distance (std::string const&);
	Temporal::timecnt_t parse_as_minsec_distance (std::string const&);
	Temporal::timecnt_t parse_as_seconds_distance (std::string const&);
	Temporal::timecnt_t parse_as_samples_distance (std::string const&);
	Temporal::timecnt_t parse_as_bbt_distance (std::string const&);
};
