/* The import window and its options. */

#include <cerrno>

#include <glib/gstdio.h>
#include <glibmm/main.h>
#include <glibmm/miscutils.h>
#include <gtkmm/alignment.h>
#include <gtkmm/messagedialog.h>

#include "zelt/compose.h"
#include "zelt/transmitter.h"

#include "noktal/smf.h"

#include "zedor2ezu/utils.h"

#include "velmor/media/audiofilesource.h"
#include "velmor/media/auditioner.h"
#include "velmor/media/smf_source.h"
#include "velmor/session/session.h"
#include "velmor/session/session_directory.h"

#include "text/i18n.h"
#include "utils/utils.h"
#include "editing/editor/editor.h"
#include "import/sound_file_omega.h"
#include "app/support/recent_files.h"

using namespace VELMOR;
using namespace Editing;
using ZELT::string_compose;

namespace {

// Turns the files picked in the browser into an import or embed by the editor, offering only
// choices that suit the selection. A change of selection, mode or mapping leads to reset_options,
// which probes the files, refills the mode and mapping combos and greys what does not apply.
// Combos hold translated texts, which the tables below turn back into values when do_something
// gathers them. Two flags keep this from running into itself: _doing_it_myself mutes the handlers
// while code changes a combo, and _import_active postpones the recomputation until the import has
// ended.
struct Entry {
	char const* text;
	int value;
};

/* the texts of each choice and what they stand for, in the order offered */
Entry const mode_entries[] = {
	{ N_("as new tracks"), ImportAsTrack },
	{ N_("to selected tracks"), ImportToTrack },
	{ N_("to source list"), ImportAsRegion },
};

Entry const where_entries[] = {
	{ N_("file timestamp"), ImportAtTimestamp },
	{ N_("edit point"), ImportAtEditPoint },
	{ N_("playhead"), ImportAtPlayhead },
	{ N_("session start"), ImportAtStart },
};

// Tracks and regions have their own wording for the same dispositions, so a value can stand here
// twice: "all files in one track" and "all files in one region" both mean ImportMergeFiles.
Entry const disposition_entries[] = {
	{ N_("one track per file"), ImportDistinctFiles },
	{ N_("one track per channel"), ImportDistinctChannels },
	{ N_("sequence files"), ImportSerializeFiles },
	{ N_("all files in one track"), ImportMergeFiles },
	{ N_("one region per file"), ImportDistinctFiles },
	{ N_("one region per channel"), ImportDistinctChannels },
	{ N_("all files in one region"), ImportMergeFiles },
};

Entry const sort_entries[] = {
	{ N_("by file name"), 1 },
	{ N_("by modification time"), 2 },
	{ N_("by selection order"), 0 },
};

Entry const src_entries[] = {
	{ N_("Best"), SrcBest },
	{ N_("Good"), SrcGood },
	{ N_("Quick"), SrcQuick },
	{ N_("Fast"), SrcFast },
	{ N_("Fastest"), SrcFastest },
};

Entry const midi_name_entries[] = {
	{ N_("by track number"), 0 },
	{ N_("by track name"), 1 },
	{ N_("by file and track name"), 2 },
	{ N_("by instrument name"), 3 },
};

// N_ only marks the table texts for translation; _ translates them here. value_of and text_of
// translate the same way, so a combo's text can be compared with the table in whichever language
// is running.
template <size_t N>
void
fill (Gtk::ComboBoxText& c, Entry const (&entries)[N])
{
	for (Entry const& e : entries) {
		c.append_text (_(e.text));
	}
}

/* the value of the text shown, or -1 */
template <size_t N>
int
value_of (Gtk::ComboBoxText const& c, Entry const (&entries)[N])
{
	std::string const t = c.get_active_text ();
	for (Entry const& e : entries) {
		if (t == _(e.text)) {
			return e.value;
		}
	}
	return -1;
}

template <size_t N>
std::string
text_of (int value, Entry const (&entries)[N])
{
	for (Entry const& e : entries) {
		if (e.value == value) {
			return _(e.text);
		}
	}
	return std::string ();
}

/* a 16 x 2 space between the groups of options */
Gtk::Widget*
spacer ()
{
	Gtk::Alignment* a = Gtk::manage (new Gtk::Alignment (0.5, 0.5, 1, 1));
	a->set_size_request (16, 2);
	return a;
}

} // namespace

SoundFileOmega::SoundFileOmega (std::string title, Session* s, uint32_t selected_audio_tracks, uint32_t selected_midi_tracks, bool persistent,
                                ImportMode mode_hint)
	: SoundFileBrowser (title, s, persistent)
	, instrument_combo (InstrumentSelector::ListWithNone)
	, copy_files_btn (_("Copy audio files to session"))
	, smf_tempo_btn (_("Use MIDI Tempo Map"))
	, smf_marker_btn (_("Import MIDI markers"))
	, selected_audio_track_cnt (selected_audio_tracks)
	, selected_midi_track_cnt (selected_midi_tracks)
	, options (1, 1)
	, _import_active (false)
	, _reset_post_import (false)
	, _bad_file_message_pending (false)
{
	set_size_request (-1, 550);
	action_combo.set_name (X_("ImportModeChoice"));
	where_combo.set_name (X_("ImportPositionChoice"));
	channel_combo.set_name (X_("ImportMappingChoice"));
	sort_combo.set_name (X_("ImportSortChoice"));
	src_combo.set_name (X_("ImportQualityChoice"));
	options.set_row_spacings (8);
	options.set_col_spacings (0);
	options.set_border_width (6);

	fill (where_combo, where_entries);
	where_combo.set_active_text (_("session start"));
	where_combo.signal_changed ().connect (sigc::mem_fun (*this, &SoundFileOmega::where_combo_changed));

	instrument_combo_changed ();
	instrument_combo.signal_changed ().connect (sigc::mem_fun (*this, &SoundFileOmega::instrument_combo_changed));

	auto label = [] (char const* markup) {
		Gtk::Label* l = Gtk::manage (new Gtk::Label);
		l->set_markup (markup);
		l->set_alignment (1, 0.5);
		return l;
	};
	Gtk::AttachOptions const fill_x = Gtk::FILL;
	Gtk::AttachOptions const shrink = Gtk::SHRINK;
	auto put_label = [&] (Gtk::Widget* w, int col, int row) { options.attach (*w, col, col + 1, row, row + 1, fill_x, shrink, 4, 0); };
	auto put = [&] (Gtk::Widget& w, int col, int row) { options.attach (w, col, col + 1, row, row + 1, fill_x, shrink, 2, 0); };

	put_label (label (_("<b>Add files:</b>")), 0, 0);
	put (action_combo, 1, 0);
	put_label (label (_("<b>Insert at:</b>")), 0, 1);
	put (where_combo, 1, 1);
	put_label (label (_("<b>Mapping:</b>")), 0, 2);
	put (channel_combo, 1, 2);
	put_label (label (_("<b>Sort order:</b>")), 0, 3);
	put (sort_combo, 1, 3);

	put_label (label (_("<b>MIDI Instrument:</b>")), 3, 0);
	put (instrument_combo, 4, 0);
	put_label (label (_("<b>MIDI Track Names:</b>")), 3, 1);
	put (midi_track_name_combo, 4, 1);
	put (smf_tempo_btn, 4, 2);
	put (smf_marker_btn, 4, 3);

	put_label (label (_("<b>Audio conversion quality:</b>")), 6, 0);
	put (src_combo, 7, 0);
	put (copy_files_btn, 7, 1);

	options.attach (*spacer (), 2, 3, 6, 7, shrink, shrink, 0, 0);
	options.attach (*spacer (), 5, 6, 6, 7, shrink, shrink, 0, 0);

	fill (midi_track_name_combo, midi_name_entries);
	midi_track_name_combo.set_active_text (_("by track number"));

	channel_combo.append_text (_("one track per file"));
	channel_combo.set_active_text (_("one track per file"));
	channel_combo.set_sensitive (false);

	fill (src_combo, src_entries);
	src_combo.set_active_text (_("Best"));
	src_combo.set_sensitive (false);
	src_combo.signal_changed ().connect (sigc::mem_fun (*this, &SoundFileOmega::src_combo_changed));

	fill (sort_combo, sort_entries);
	sort_combo.set_active_text (_("by file name"));
	sort_combo.set_sensitive (false);

	action_combo.signal_changed ().connect (sigc::mem_fun (*this, &SoundFileOmega::reset_options_noret));
	channel_combo.signal_changed ().connect (sigc::mem_fun (*this, &SoundFileOmega::reset_options_noret));

	copy_files_btn.set_active (true);
	vpacker.pack_start (options, false, true, 0);
	/* an import, from the button or from Return in the chooser, is seen to happen */
	_import_report.set_alignment (0.0, 0.5);
	_import_report.set_name ("ImportReport");
	vpacker.pack_end (_import_report, false, false, 2);
	_import_report.show ();

	// channel_combo can only hand back its translated text, so the map is keyed by it.
	// get_channel_disposition logs an error for a text missing here, so a new mapping has to be
	// added to disposition_entries first.
	for (Entry const& e : disposition_entries) {
		disposition_map.insert (std::make_pair (std::string (_(e.text)), ImportDisposition (e.value)));
	}

	chooser.signal_selection_changed ().connect (sigc::mem_fun (*this, &SoundFileOmega::file_selection_changed));

	channel_combo.clear_items ();
	for (char const* t : { N_("one track per file"), N_("one track per channel"), N_("sequence files"), N_("all files in one region") }) {
		channel_combo.append_text (_(t));
	}

	fill (action_combo, mode_entries);
	action_combo.set_active_text (text_of (mode_hint, mode_entries));

	selected_audio_track_cnt = selected_audio_tracks;
	selected_midi_track_cnt = selected_midi_tracks;
	set_filter ();

	if (get_visible ()) {
		reset_options ();
	}
}

std::vector<std::string>
SoundFileOmega::texts_of (Gtk::ComboBoxText& c)
{
	std::vector<std::string> out;
	Glib::RefPtr<Gtk::TreeModel> m = c.get_model ();
	for (Gtk::TreeIter i = m->children ().begin (); i != m->children ().end (); ++i) {
		Glib::ustring t;
		i->get_value (0, t);
		out.push_back (t);
	}
	return out;
}

// Keeps the current choice where it is still offered; otherwise the first text becomes active, so
// the order of texts sets the default. If "sequence files" was active and only "one track per
// file" remains, the latter is chosen. The refill fires signal_changed, so reset_options mutes the
// handlers around it.
void
SoundFileOmega::set_texts (Gtk::ComboBoxText& c, std::vector<std::string> const& texts)
{
	std::string const was = c.get_active_text ();
	c.clear_items ();
	for (std::string const& t : texts) {
		c.append_text (t);
	}
	if (!was.empty () && std::find (texts.begin (), texts.end (), was) != texts.end ()) {
		c.set_active_text (was);
	} else if (!texts.empty ()) {
		c.set_active (0);
	}
}

// With 2 audio and 0 MIDI tracks selected only audio files are listed, and the reverse for MIDI;
// with both kinds or neither, both are listed. reset_options reads the filter back when it decides
// whether to offer the selected tracks.
void
SoundFileOmega::set_filter ()
{
	if (selected_audio_track_cnt == 0 && selected_midi_track_cnt > 0) {
		chooser.set_filter (midi_filter);
	} else if (selected_midi_track_cnt == 0 && selected_audio_track_cnt > 0) {
		chooser.set_filter (audio_filter);
	} else {
		chooser.set_filter (audio_and_midi_filter);
	}
}

void
SoundFileOmega::reset (uint32_t selected_audio_tracks, uint32_t selected_midi_tracks)
{
	selected_audio_track_cnt = selected_audio_tracks;
	selected_midi_track_cnt = selected_midi_tracks;
	set_filter ();
	if (get_visible ()) {
		reset_options ();
	}
}

void
SoundFileOmega::set_mode (ImportMode mode)
{
	std::string const t = text_of (mode, mode_entries);
	if (!t.empty ()) {
		action_combo.set_active_text (t);
	}
}

ImportMode
SoundFileOmega::get_mode () const
{
	int const v = value_of (action_combo, mode_entries);
	if (v < 0) {
		ZELT::warning << string_compose (_("programming error: unknown import mode string %1"), std::string (action_combo.get_active_text ())) << endmsg;
		return ImportAsTrack;
	}
	return ImportMode (v);
}

ImportPosition
SoundFileOmega::get_position () const
{
	int const v = value_of (where_combo, where_entries);
	return v < 0 ? ImportAtStart : ImportPosition (v);
}

ImportDisposition
SoundFileOmega::get_channel_disposition () const
{
	std::string const t = channel_combo.get_active_text ();
	DispositionMap::const_iterator i = disposition_map.find (t);
	if (i == disposition_map.end ()) {
		/* the list is filled from the map: one file per track is the safe reading */
		ZELT::error << string_compose (_("programming error: %1 (%2)"), "unknown string for import disposition", t) << endmsg;
		return ImportDistinctFiles;
	}
	return i->second;
}

SrcQuality
SoundFileOmega::get_src_quality () const
{
	int const v = value_of (src_combo, src_entries);
	return v < 0 ? SrcFastest : SrcQuality (v);
}

MidiTrackNameSource
SoundFileOmega::get_midi_track_name_source () const
{
	int const v = value_of (midi_track_name_combo, midi_name_entries);
	if (v < 0) {
		ZELT::warning << string_compose (_("programming error: unknown midi track name source string %1"), std::string (midi_track_name_combo.get_active_text ()))
		              << endmsg;
		return MidiTrackNameSource (0);
	}
	return MidiTrackNameSource (v);
}

bool
SoundFileOmega::get_use_smf_tempo_map () const
{
	return smf_tempo_btn.get_active ();
}

bool
SoundFileOmega::get_use_smf_markers () const
{
	return smf_marker_btn.get_active ();
}

int
SoundFileOmega::sort_order () const
{
	int const v = value_of (sort_combo, sort_entries);
	if (v < 0) {
		ZELT::warning << string_compose (_("programming error: unknown import sort string %1"), std::string (sort_combo.get_active_text ())) << endmsg;
		return 0;
	}
	return v;
}

void
SoundFileOmega::where_combo_changed ()
{
	preview.set_import_position (get_position ());
}

void
SoundFileOmega::src_combo_changed ()
{
	preview.set_src_quality (get_src_quality ());
}

void
SoundFileOmega::instrument_combo_changed ()
{
	if (_session && _session->the_auditioner ()) {
		_session->the_auditioner ()->set_audition_synth_info (instrument_combo.selected_instrument ());
	}
}

// Signal handlers return nothing, hence this wrapper. The guard matters because reset_options
// refills the two combos connected here; without it their signals would call reset_options again
// from within itself.
void
SoundFileOmega::reset_options_noret ()
{
	if (!_doing_it_myself) {
		reset_options ();
	}
}

// Decides whether Import can be pressed: reset_options must accept the files and the chooser must
// have one selected. Changes made while the window is hidden, or by the code itself as in
// bad_file_message, are ignored.
void
SoundFileOmega::file_selection_changed ()
{
	if (_doing_it_myself || !get_visible ()) {
		return;
	}
	_import_report.set_text ("");
	if (!reset_options ()) {
		set_action_sensitive (false);
	} else {
		set_action_sensitive (!chooser.get_filenames ().empty ());
	}
}

// Opens a file only when its modification time or size differs from the entry in _probes, because
// one run of reset_options asks for the same files more than once. A file that cannot be found
// gets -1 for both and is examined again on the next call, so one that appears later is noticed.
// For a usable file why stays empty.
SoundFileOmega::Probe const&
SoundFileOmega::probe (std::string const& path)
{
	GStatBuf st;
	const bool exists = g_stat (path.c_str (), &st) == 0;
	// errno is saved at once, before the map access and the file readers can overwrite it.
	const int stat_error = exists ? 0 : errno;
	Probe& p = _probes[path];
	// Seconds and nanoseconds become one number, so 5 s and 20 ns give 5000000020, and two writes
	// within one second can be told apart where the file system keeps such fine times.
	const int64_t mtime = exists ? (int64_t) st.st_mtim.tv_sec * 1000000000 + st.st_mtim.tv_nsec : -1;
	const int64_t size = exists ? (int64_t) st.st_size : -1;
	if (exists && p.mtime == mtime && p.size == size) {
		return p;
	}
	p = Probe ();
	p.mtime = mtime;
	p.size = size;
	std::string errmsg;
	p.audio = exists && AudioFileSource::get_soundfile_info (path, p.info, errmsg);
	// MIDI is tried only after the audio readers refuse the file. midi is set before the file is
	// opened, so a damaged one has midi true with midi_readable false, and check_info rejects it
	// with the reader's reason.
	if (!p.audio && exists && SMFSource::valid_midi_file (path)) {
		p.midi = true;
		Noktal::SMF reader;
		p.midi_readable = reader.open (path, 1, true) == 0;
		p.midi_multichannel = p.midi_readable && reader.num_channels () > 1;
		if (!p.midi_readable) {
			p.why = string_compose (_("it is a MIDI file that cannot be read: %1"), reader.last_error ());
		}
	} else if (!p.audio) {
		p.why = exists ? errmsg : std::string (g_strerror (stat_error));
	}
	return p;
}

// Sums up the selection for reset_options and returns true on error, that is when a file is
// neither audio nor readable MIDI. The loop goes on after a bad file so that _unusable can name
// more than the first. MIDI files have no say in length, sample rate or seekability.
bool
SoundFileOmega::check_info (std::vector<std::string> const& paths, bool& same_size, bool& src_needed, bool& multichannel, bool& must_copy)
{
	same_size = true;
	src_needed = false;
	multichannel = false;
	must_copy = false;
	bool err = false;
	int64_t sz = 0;
	_unusable.clear ();

	for (std::string const& p : paths) {
		Probe const& pr = probe (p);
		if (!pr.why.empty ()) {
			_unusable.push_back (p + ": " + pr.why);
		}
		if (pr.audio) {
			SoundFileInfo const& info = pr.info;
			if (info.channels > 1) {
				multichannel = true;
			}
			if (sz == 0) {
				sz = info.length;
			} else if (sz != info.length) {
				same_size = false;
			}
			// A 44100 Hz file in a 48000 Hz session needs conversion, and one such file is enough
			// to free the quality choice. Without a session there is no rate to compare with.
			if (_session && info.samplerate != (float) _session->sample_rate ()) {
				src_needed = true;
			}
			if (!info.seekable) {
				must_copy = true;
			}
		} else if (pr.midi) {
			if (!pr.midi_readable) {
				err = true;
			} else if (pr.midi_multichannel) {
				multichannel = true;
			}
		} else {
			err = true;
		}
	}
	return err;
}

bool
SoundFileOmega::check_link_status (Session const* s, std::vector<std::string> const&)
{
	if (!s) {
		return false;
	}
	std::string const tmpdir = Glib::build_filename (s->session_directory ().sound_path (), "linktest");
	if (g_mkdir (tmpdir.c_str (), 0744) != 0) {
		if (errno != EEXIST) {
			return false;
		}
	}
	g_rmdir (tmpdir.c_str ());
	return true;
}

// Fits the options to the current selection and returns false for no files or an unusable one.
// Order matters: the modes come first, since the mode then chosen decides which mappings are
// offered, and the copy button last, once the probes have shown whether a copy is needed.
bool
SoundFileOmega::reset_options ()
{
	// While do_something has an import running, the options stay as they are; the request is kept
	// and carried out when the import returns.
	if (_import_active) {
		_reset_post_import = true;
		return true;
	}

	std::vector<std::string> const paths = get_paths ();

	if (paths.empty ()) {
		channel_combo.set_sensitive (false);
		action_combo.set_sensitive (false);
		sort_combo.set_sensitive (false);
		where_combo.set_sensitive (false);
		copy_files_btn.set_active (true);
		copy_files_btn.set_sensitive (false);
		midi_track_name_combo.set_sensitive (false);
		smf_tempo_btn.set_sensitive (false);
		smf_marker_btn.set_sensitive (false);
		return false;
	}

	channel_combo.set_sensitive (true);
	action_combo.set_sensitive (true);
	where_combo.set_sensitive (true);
	sort_combo.set_sensitive (paths.size () > 1 && get_mode () == ImportAsTrack);
	copy_files_btn.set_sensitive (false);

	bool const link_ok = check_link_status (_session, paths);

	bool selection_includes_midi = false;
	for (std::string const& p : paths) {
		if (probe (p).midi) {
			selection_includes_midi = true;
			break;
		}
	}

	bool same_size = true, src_needed = false, multichannel = false, must_copy = false;
	if (check_info (paths, same_size, src_needed, multichannel, must_copy)) {
		/* once for the selection, however often it is recomputed meanwhile */
		if (!_bad_file_message_pending) {
			_bad_file_message_pending = true;
			// The message is a modal dialog with its own main loop, so it is left to an idle call
			// instead of being run inside the selection signal that may have led here.
			Glib::signal_idle ().connect (sigc::mem_fun (*this, &SoundFileOmega::bad_file_message), Glib::PRIORITY_DEFAULT_IDLE);
		}
		return false;
	}

	midi_track_name_combo.set_sensitive (selection_includes_midi);
	smf_tempo_btn.set_sensitive (selection_includes_midi);
	smf_marker_btn.set_sensitive (selection_includes_midi);

	_doing_it_myself = true;
	std::vector<std::string> modes;
	if (chooser.get_filter () == &audio_filter) {
		// The mapping shown decides whether the selected tracks can take the files. One per file
		// needs as many tracks as files: 2 tracks offer it for 2 files, not for 3. One per channel
		// does not offer it; sequencing and merging do. An empty text is left out, since
		// get_channel_disposition would log it as an error.
		if (selected_audio_track_cnt > 0 && !std::string (channel_combo.get_active_text ()).empty ()) {
			switch (get_channel_disposition ()) {
			case ImportDistinctFiles:
				if (selected_audio_track_cnt == paths.size ()) {
					modes.push_back (_("to selected tracks"));
				}
				break;
			case ImportDistinctChannels:
				break;
			default:
				modes.push_back (_("to selected tracks"));
				break;
			}
		}
	} else if (selected_midi_track_cnt > 0) {
		modes.push_back (_("to selected tracks"));
	}
	modes.push_back (_("as new tracks"));
	modes.push_back (_("to source list"));
	set_texts (action_combo, modes);
	_doing_it_myself = false;

	// Read only after the refill, which may have moved the choice to another mode. Files bound for
	// the source list alone take no place on the timeline, so the position is greyed for
	// ImportAsRegion.
	ImportMode const mode = get_mode ();
	where_combo.set_sensitive (mode != ImportAsRegion);

	std::vector<std::string> mappings;
	// Two mono files of equal length bound for tracks get one track per file, sequence files and
	// all files in one track; with unequal lengths the last is dropped. Turning to the source list
	// changes the wording, so set_texts falls back to "one region per file".
	if (mode == ImportToTrack || mode == ImportAsTrack) {
		mappings.push_back (_("one track per file"));
		if (multichannel) {
			mappings.push_back (_("one track per channel"));
		}
		if (paths.size () > 1) {
			mappings.push_back (_("sequence files"));
			if (same_size) {
				mappings.push_back (_("all files in one track"));
			}
		}
	} else {
		mappings.push_back (_("one region per file"));
		if (multichannel) {
			mappings.push_back (_("one region per channel"));
		}
		if (same_size && paths.size () > 1) {
			mappings.push_back (_("all files in one region"));
		}
	}
	_doing_it_myself = true;
	set_texts (channel_combo, mappings);
	_doing_it_myself = false;

	src_combo.set_sensitive (src_needed);

	// A copy is forced for a selection with MIDI, a session under a session manager, page index 2
	// of the notebook or a file that cannot seek. The button is then on and locked, as when
	// link_ok is false; otherwise the user's setting is kept.
	if (selection_includes_midi || (_session && _session->session_manager ()) || notebook.get_current_page () == 2 || must_copy) {
		must_copy = true;
	}
	if (must_copy || !link_ok) {
		copy_files_btn.set_active (true);
	}
	copy_files_btn.set_sensitive (!must_copy && link_ok);
	return true;
}

bool
SoundFileOmega::bad_file_message ()
{
	/* which, and why */
	std::string text = string_compose (_("One or more of the selected files\ncannot be used by %1"), PROGRAM_NAME) + "\n";
	for (std::string const& u : _unusable) {
		// The dialog parses its text as markup, so a path with & or < has to be escaped to show as
		// it is.
		text += "\n" + Zedor2ezu::markup_escape_text (u);
	}
	Gtk::MessageDialog msg (*this, text, true, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, false);
	msg.run ();
	// The handlers are muted so that dropping the file does not start another check. The pending
	// flag falls only after the dialog has closed, because a recomputation in the dialog's own
	// main loop would otherwise queue a second message.
	_doing_it_myself = true;
	chooser.unselect_uri (chooser.get_preview_uri ());
	_doing_it_myself = false;
	_bad_file_message_pending = false;
	return false;
}

// The base records the answer first; a close, or an engine that is not running, only hides the
// window. Otherwise the settings are read from the widgets before the import starts, so later
// changes there do not alter it, and the window is left open for the next one.
void
SoundFileOmega::do_something (int action)
{
	SoundFileBrowser::do_something (action);

	if (action == Gtk::RESPONSE_CLOSE || !VELMOR_UI_UTILS::engine_is_running ()) {
		hide ();
		return;
	}
	Editor* editor = dynamic_cast<Editor*> (PublicEditor::instance ());
	if (!_session || !editor) {
		return;
	}

	std::vector<std::string> paths = get_paths ();
	if (paths.empty ()) {
		return;
	}
	ImportPosition const pos = get_position ();
	ImportMode const mode = get_mode ();
	ImportDisposition const chns = get_channel_disposition ();
	VELMOR::PluginInfoPtr instrument = instrument_combo.selected_instrument ();
	MidiTrackNameSource const mts = get_midi_track_name_source ();
	MidiTempoMapDisposition const mtd = get_use_smf_tempo_map () ? MidiTempoMapDisposition (1) : MidiTempoMapDisposition (0);
	bool const with_markers = get_use_smf_markers ();

	Temporal::timepos_t where;
	switch (pos) {
	// This choice has no single position to pass, so the largest audio time goes in its place.
	case ImportAtTimestamp:
		where = Temporal::timepos_t::max (Temporal::AudioTime);
		break;
	case ImportAtEditPoint:
		where = editor->get_preferred_edit_position (EDIT_IGNORE_NONE, false, false);
		break;
	case ImportAtPlayhead:
		where = Temporal::timepos_t (_session->transport_sample ());
		break;
	case ImportAtStart:
		where = Temporal::timepos_t (_session->current_start_sample ());
		break;
	}

	SrcQuality const quality = get_src_quality ();

	_import_active = true;
	_import_report.set_text ("");
	// do_embed takes no quality, MIDI naming, tempo or marker settings; reset_options switches
	// copying on for a usable selection with MIDI, where the last three matter.
	if (copy_files_btn.get_active ()) {
		editor->do_import (paths, chns, mode, quality, mts, mtd, where, instrument, std::shared_ptr<Track> (), with_markers);
	} else {
		editor->do_embed (paths, chns, mode, false, where, instrument, std::shared_ptr<Track> ());
	}
	_import_active = false;

	// A cancelled import leaves the typed name and the recent files untouched and the report
	// empty.
	if (!editor->import_status.cancel.load ()) {
		/* a name typed and taken with Return goes from the entry: Import
		 * after it would bring the same file in again */
		if (typed_location && !typed_location->get_text ().empty ()) {
			typed_location->set_text ("");
		}
		for (std::string const& p : paths) {
			RecentFiles::note (p);
		}
		_import_report.set_text (paths.size () == 1 ? ZELT::string_compose (_("Imported %1"), Glib::path_get_basename (paths.front ()))
		                                            : ZELT::string_compose (_("Imported %1 files"), paths.size ()));
	}

	// Carries out the request that reset_options put off. _import_active is already down here, so
	// the call does its work in full instead of being postponed again.
	if (_reset_post_import) {
		_reset_post_import = false;
		reset_options ();
	}
}

// Stops a file that is still being auditioned when the window goes out of sight; the session can
// be null.
void
SoundFileOmega::on_hide ()
{
	SoundFileBrowser::on_hide ();
	if (_session) {
		_session->cancel_audition ();
	}
}
