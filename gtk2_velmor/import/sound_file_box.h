#pragma once

/* The information and audition panel beside the sound-file browser: what the
 * chosen file is (format, channels, rate, length, timestamp, a MIDI file's
 * tempo map), its tags in the tag library, and play / stop / seek of it
 * through the session's auditioner. The box never changes the session's
 * contents: the region it auditions is heard only by the auditioner. */

#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/frame.h>
#include <gtkmm/label.h>
#include <gtkmm/scale.h>
#include <gtkmm/table.h>
#include <gtkmm/textview.h>

#include "zelt/signals.h"

#include "velmor/media/audiofilesource.h"
#include "velmor/session/session_handle.h"
#include "velmor/util/types.h"

#include "editing/context/editing.h"

class AudioClock;

namespace VELMOR {
class Region;
}

// Held by the sound-file browser; GUI thread only. The auditioner's signals
// reach it through the GUI loop.
class SoundFileBox : public Gtk::VBox, public VELMOR::SessionHandlePtr, public ZELT::ScopedConnectionList
{
public:
	// `persistent` is not used.
	explicit SoundFileBox (bool persistent);
	~SoundFileBox () override;

	// Follows the session's auditioner (audition start and end, progress) in the
	// GUI thread; without a session play and stop are insensitive.
	void set_session (VELMOR::Session*) override;

	/* Shows `file` (saving the tags typed for the file shown before); true
	 * when it is a MIDI file or a readable sound file. */
	bool setup_labels (std::string const& file);

	// Stops any audition and plays the file shown, placed at the import
	// position (the edit point, the playhead or the session start). Does
	// nothing without a session, a file that exists or a region to play.
	void audition ();
	void stop_audition ();
	/* audition () as a one-shot idle handler */
	bool audition_oneshot ();
	// Whether the "Auto-play" button is on: it stores the GUI option
	// "autoplay-files", and `update_autoplay` shows the option again.
	bool autoplay () const;
	void update_autoplay ();

	void set_src_quality (VELMOR::SrcQuality q) { _src_quality = q; }
	void set_import_position (Editing::ImportPosition p) { _import_position = p; }
	VELMOR::SrcQuality src_quality () const { return _src_quality; }
	Editing::ImportPosition import_position () const { return _import_position; }
	/* the region `audition` plays of a file (a file at another rate than the
	 * session's converted at `src_quality`) */
	std::shared_ptr<VELMOR::Region> audition_region_for (std::string const& path);

	/* the tags text: saved when the view loses focus or another file is shown */
	// Tags are separated by commas or new lines; an empty text is not saved.
	void tags_changed ();
	// Stores the tags of the file shown in the tag library and writes it.
	void save_tags (std::vector<std::string> const&);

	/* read by tests */
	std::string const& path () const { return _path; }
	Gtk::TextView& tags_view () { return _tags; }
	Gtk::Button& play_button () { return _play_btn; }
	Gtk::Button& stop_button () { return _stop_btn; }
	Gtk::HScale& seek_slider () { return _seek_slider; }
	Gtk::CheckButton& autoplay_button () { return _autoplay_btn; }
	Gtk::Label& format_text () { return _format_text; }
	Gtk::Label& channels_value () { return _channels_value; }
	Gtk::Label& samplerate_value () { return _samplerate_value; }
	Gtk::Label& samplerate_caption () { return _samplerate; }
	Gtk::Label& tempomap_value () { return _tempomap_value; }
	Gtk::Label& title () { return _border_label; }
	AudioClock& length_clock () { return *_length_clock; }
	AudioClock& timecode_clock () { return *_timecode_clock; }

	/* the tag library's key of a file */
	static std::string tag_key (std::string const& path) { return "//" + path; }

protected:
	// at least 300 pixels wide (times the UI scale)
	void on_size_request (Gtk::Requisition*) override;

private:
	// Stop and the seek slider are sensitive while an audition runs.
	void audition_active (bool);
	// Moves the slider (0 to 1000) unless the user holds it.
	void audition_progress (VELMOR::samplecnt_t pos, VELMOR::samplecnt_t len);
	// A release of the slider seeks the auditioner to its place.
	bool seek_button_press (GdkEventButton*);
	bool seek_button_release (GdkEventButton*);
	bool tags_entry_left (GdkEventFocus*);
	void autoplay_toggled ();

	// the file shown
	std::string _path;
	VELMOR::SoundFileInfo _sf_info;

	Gtk::Table _table;
	Gtk::Label _length;
	Gtk::Label _format;
	Gtk::Label _channels;
	Gtk::Label _samplerate;
	Gtk::Label _timecode;
	Gtk::Label _tempomap;

	Gtk::Label _channels_value;
	Gtk::Label _samplerate_value;
	Gtk::Label _tempomap_value;
	Gtk::Label _format_text;

	// both clocks owned here
	AudioClock* _length_clock;
	AudioClock* _timecode_clock;

	Gtk::Frame _border_frame;
	Gtk::Label _border_label;

	Gtk::TextView _tags;

	Gtk::VBox _main_box;
	Gtk::HBox _button_box;

	Gtk::Button _play_btn;
	Gtk::Button _stop_btn;
	Gtk::CheckButton _autoplay_btn;
	Gtk::HScale _seek_slider;

	ZELT::ScopedConnectionList _auditioner_connections;

	// the user holds the seek slider
	bool _seek_button_pressed;
	VELMOR::SrcQuality _src_quality;
	Editing::ImportPosition _import_position;
};
