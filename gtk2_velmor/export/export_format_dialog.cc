/*
 * Runs the dialog that edits one export format profile and keeps its widgets and the engine's
 * format manager in step, in both directions. A user's edit goes through an update method to the
 * manager, and the engine's signals come back through change methods that move a view's selection
 * or recolour a row. The two directions share _update_guard: while it is above zero,
 * update_selection does nothing, so a view moved by the engine does not write back. Choosing a
 * format rebuilds the encoding pane and the rate list, so the format has to be applied before the
 * rate, the sample format and the dithering. The constructor must create the lists first, then
 * load the profile, and connect most edit handlers last.
 */
#include <cmath>
#include <iostream>

#include <gtkmm/alignment.h>
#include <gtkmm/cellrenderertoggle.h>
#include <gtkmm/stock.h>

#include "zelt/xml.h"

#include "velmor/export/export_format.h"
#include "velmor/export/export_formats.h"
#include "velmor/session/session.h"

#include "text/i18n.h"
#include "export/export_format_dialog.h"
#include "shared_widgets/audio_clock.h"

using namespace VELMOR;
typedef ExportFormatBase EFB;

namespace {

/* Engine signals come in the GUI thread (the manager runs here); the
 * connections live in the dialog's list and end with it. */
template <typename Sig, typename F>
void
connect_here (Sig& sig, ZELT::ScopedConnectionList& list, F f)
{
	sig.connect_same_thread (list, f);
}

/* a silence value that adds nothing */
bool
is_zero (AnyTime const& t)
{
	// The type decides which field holds the length, so the other fields are not looked at: a
	// Seconds value of 0.0 is zero whatever its samples say. Timecode, BBT and Samples values all
	// carry their length in samples, as update_time stores them, and share the default branch.
	switch (t.type) {
	case AnyTime::Seconds:
		return t.seconds == 0.0;
	case AnyTime::BBT_Offset:
		return t.bbt_offset.bars == 0 && t.bbt_offset.beats == 0 && t.bbt_offset.ticks == 0;
	default:
		return t.samples == 0;
	}
}

Gtk::Label*
bold (std::string const& text)
{
	Gtk::Label* l = Gtk::manage (new Gtk::Label);
	l->set_markup ("<b>" + Glib::Markup::escape_text (text) + "</b>");
	return l;
}

} // namespace

// Takes the profile's state before any widget is touched, as revert needs the values from before
// the first edit. The pointer kept in _original_state is owned by the dialog and deleted in the
// destructor.
ExportFormatDialog::ExportFormatDialog (ExportFormatSpecPtr format, bool is_new)
	: VelmorDialog (is_new ? _("New Export Format Profile") : _("Edit Export Format Profile"), false, false)
	, _format (format)
	, _manager (format)
	, _original_state (&format->get_state ())
	, _update_guard (0)
	, _name_label (_("Label: "), Gtk::ALIGN_LEFT)
	, _normalize_checkbox (_("Normalize:"))
	, _normalize_peak_rb (_("Peak"))
	, _normalize_loudness_rb (_("Loudness"))
	, _normalize_dbfs_adjustment (0.00, -90.00, 0.00, 0.1, 0.2)
	, _normalize_lufs_adjustment (-23, -90.00, 0.00, 0.1, 1.0)
	, _normalize_dbtp_adjustment (-1, -90.00, 0.00, 0.1, 0.2)
	, _normalize_dbfs_label (_("dBFS"), Gtk::ALIGN_LEFT)
	, _normalize_lufs_label (_("LUFS"), Gtk::ALIGN_LEFT)
	, _normalize_dbtp_label (_("dBTP"), Gtk::ALIGN_LEFT)
	, _trim_start_checkbox (_("Trim silence at start"))
	, _trim_end_checkbox (_("Trim silence at end"))
	, _silence_start_checkbox (_("Add silence at start:"))
	, _silence_end_checkbox (_("Add silence at end:"))
	, _silence_start_clock (new AudioClock ("silence_start", true, "", true, false, true, false))
	, _silence_end_clock (new AudioClock ("silence_end", true, "", true, false, true, false))
	, _demo_noise_mode_label (_("Mode:"), Gtk::ALIGN_LEFT)
	, _demo_noise_level_label (_("Noise Level:"), Gtk::ALIGN_LEFT)
	, _demo_noise_dbfs_label (_("dBFS"), Gtk::ALIGN_LEFT)
	, _demo_noise_level_adjustment (-20, -90, -6, 1, 5)
	, _demo_noise_level_spinbutton (_demo_noise_level_adjustment, 1, 0)
	, _format_table (3, 4)
	, _compatibility_label (_("Compatibility"), Gtk::ALIGN_LEFT)
	, _quality_label (_("Quality"), Gtk::ALIGN_LEFT)
	, _format_label (_("File Format"), Gtk::ALIGN_LEFT)
	, _sample_rate_label (_("Sample Rate"), Gtk::ALIGN_LEFT)
	, _encoding_options_table (1, 1, false)
	, _sample_format_label (_("Sample Format"), Gtk::ALIGN_LEFT)
	, _dither_label (_("Dithering"), Gtk::ALIGN_LEFT)
	, _src_quality_label (_("Sample Rate Conversion Quality:"), Gtk::ALIGN_RIGHT)
	, _metadata_table (2, 2)
	, _tag_checkbox (_("Tag file with session's metadata"))
	, _cue_checkbox (_("Create CUE file for disk-at-once CD/DVD creation"))
	, _chapters_checkbox (_("Create chapter mark file for MP4 chapter marks"))
	, _toc_checkbox (_("Create TOC file for disk-at-once CD/DVD creation"))
	, _command_label (_("Command to run post-export\n(%f=file path, %d=directory, %b=basename; see tooltip for more,\ndon't add quotes around arguments):"), Gtk::ALIGN_LEFT)
	, _outer_table (5, 2)
{
	_silence_head.type = AnyTime::Samples;
	_silence_tail.type = AnyTime::Samples;

	/* name row */
	_name_entry.set_width_chars (20);
	_name_hbox.set_spacing (0);
	_name_hbox.pack_start (_name_label, false, false, 0);
	_name_hbox.pack_start (_name_entry, false, false, 0);
	_name_hbox.pack_start (_name_description_label, true, true, 0);
	_name_description_label.set_alignment (0.0, 0.5);
	connect_here (_manager.DescriptionChanged, *this, [this] () { update_description (); });
	/* a format named after its settings takes the name of the new ones */
	connect_here (_manager.NameChanged, *this, [this] () {
		// Typing a name goes through update_name to the manager, which may signal back to this
		// handler. Comparing first ends that round trip: setting an equal text again would emit
		// the entry's changed signal once more and could move the cursor while the user types.
		if (_name_entry.get_text () != _format->name ()) {
			_name_entry.set_text (_format->name ());
		}
	});
	// The signal reports later changes, so the first description is written by hand.
	update_description ();

	/* "Pre Process" */
	_normalize_tp_limiter.append_text (_("limit to"));
	// The order of these two entries carries meaning: row 0 stands for the limiter being on and
	// row 1 for it being off. load_state and update_normalize_selection both work with the row
	// number, so a new or moved entry has to be matched there.
	_normalize_tp_limiter.append_text (_("constrain to"));
	Gtk::RadioButton::Group group = _normalize_peak_rb.get_group ();
	// Sharing one group makes peak and loudness exclude each other.
	_normalize_loudness_rb.set_group (group);
	_normalize_loudness_rb.set_tooltip_text (_("Normalize to EBU-R128 LUFS target loudness without exceeding the given true-peak limit. EBU-R128 normalization is only available for mono and stereo targets, true-peak works for any channel layout."));
	for (Gtk::SpinButton* s : { &_normalize_dbfs_spinbutton, &_normalize_lufs_spinbutton, &_normalize_dbtp_spinbutton }) {
		s->set_digits (2);
		s->property_climb_rate () = 0.1;
	}
	_normalize_dbfs_spinbutton.set_adjustment (_normalize_dbfs_adjustment);
	_normalize_lufs_spinbutton.set_adjustment (_normalize_lufs_adjustment);
	_normalize_dbtp_spinbutton.set_adjustment (_normalize_dbtp_adjustment);
	_normalize_table.resize (2, 7);
	_normalize_table.set_spacings (4);
	const Gtk::AttachOptions xf = Gtk::EXPAND | Gtk::FILL;
	_normalize_table.attach (_normalize_checkbox, 0, 1, 0, 1, xf, xf);
	_normalize_table.attach (_normalize_peak_rb, 1, 2, 0, 1, xf, xf);
	_normalize_table.attach (_normalize_dbfs_spinbutton, 2, 3, 0, 1, xf, xf);
	_normalize_table.attach (_normalize_dbfs_label, 3, 4, 0, 1, xf, xf);
	_normalize_table.attach (_normalize_loudness_rb, 1, 2, 1, 2, xf, xf);
	_normalize_table.attach (_normalize_lufs_spinbutton, 2, 3, 1, 2, xf, xf);
	_normalize_table.attach (_normalize_lufs_label, 3, 4, 1, 2, xf, xf);
	_normalize_table.attach (_normalize_tp_limiter, 4, 5, 1, 2, xf, xf);
	_normalize_table.attach (_normalize_dbtp_spinbutton, 5, 6, 1, 2, xf, xf);
	_normalize_table.attach (_normalize_dbtp_label, 6, 7, 1, 2, xf, xf);

	_silence_table.resize (3, 3);
	_silence_table.set_row_spacings (6);
	_silence_table.set_col_spacings (12);
	_silence_table.attach (_normalize_table, 0, 3, 0, 1, xf, Gtk::SHRINK);
	_silence_table.attach (_trim_start_checkbox, 0, 1, 1, 2, xf, Gtk::SHRINK);
	_silence_table.attach (_silence_start_checkbox, 1, 2, 1, 2, xf, Gtk::SHRINK);
	_silence_table.attach (*_silence_start_clock, 2, 3, 1, 2, xf, Gtk::SHRINK);
	_silence_table.attach (_trim_end_checkbox, 0, 1, 2, 3, xf, Gtk::SHRINK);
	_silence_table.attach (_silence_end_checkbox, 1, 2, 2, 3, xf, Gtk::SHRINK);
	_silence_table.attach (*_silence_end_clock, 2, 3, 2, 3, xf, Gtk::SHRINK);

	/* "Post Export" */
	_command_vbox.pack_start (_command_label, false, false);
	_command_vbox.pack_start (_command_entry, false, false, 6);
	{
		// The table is static and set up once, so its strings are just marked for translation
		// here; the lookup in the current language happens in the loop below, where each one
		// passes through _().
		static char const* const codes[] = {
			N_("%a Artist name"), N_("%b File's base-name"), N_("%c Copyright"), N_("%d File's directory"),
			N_("%f File's full absolute path"), N_("%l Lyricist"), N_("%n Session name"), N_("%o Conductor"),
			N_("%t Title"), N_("%z Organization"), N_("%A Album"), N_("%C Comment"), N_("%E Engineer"),
			N_("%G Genre"), N_("%L Total track count"), N_("%M Mixer"), N_("%N Timespan name"),
			N_("%O Composer"), N_("%P Producer"), N_("%S Disc subtitle"), N_("%T Track number"),
			N_("%Y Year"), N_("%Z Country"),
		};
		std::string tip;
		for (char const* c : codes) {
			// The separator goes before each entry but the first, so the tooltip neither starts
			// nor ends with an empty line.
			tip += (tip.empty () ? "" : "\n") + std::string (_(c));
		}
		_command_entry.set_tooltip_text (tip);
	}

	/* lists, resampling, watermark, encoding */
	init_format_table ();
	_src_quality_hbox.pack_start (_src_quality_label, true, true);
	_src_quality_hbox.pack_start (_src_quality_combo, false, false);
	_demo_noise_title.set_markup (std::string ("<span weight=\"bold\">") + Glib::Markup::escape_text (_("Preview / Watermark")) + "</span>");
	_demo_noise_table.resize (3, 3);
	_demo_noise_table.set_spacings (4);
	_demo_noise_table.attach (_demo_noise_title, 0, 3, 0, 1, xf, Gtk::SHRINK);
	_demo_noise_table.attach (_demo_noise_mode_label, 0, 1, 1, 2, Gtk::FILL, Gtk::SHRINK);
	_demo_noise_table.attach (_demo_noise_mode_combo, 1, 3, 1, 2, xf, Gtk::SHRINK);
	_demo_noise_table.attach (_demo_noise_level_label, 0, 1, 2, 3, Gtk::FILL, Gtk::SHRINK);
	_demo_noise_table.attach (_demo_noise_level_spinbutton, 1, 2, 2, 3, Gtk::FILL, Gtk::SHRINK);
	_demo_noise_table.attach (_demo_noise_dbfs_label, 2, 3, 2, 3, xf, Gtk::SHRINK);
	init_encoding_option_widgets ();
	// The list has to exist before load_state runs, which walks it and, through the encoding pane,
	// may fill it. It stays empty until a format with codec qualities is shown.
	_codec_quality_list = Gtk::ListStore::create (_codec_quality_cols);
	_codec_quality_combo.set_model (_codec_quality_list);
	{
		Gtk::CellRendererText* r = Gtk::manage (new Gtk::CellRendererText);
		_codec_quality_combo.pack_start (*r, true);
		_codec_quality_combo.add_attribute (r->property_text (), _codec_quality_cols.label);
	}
	_encoding_options_vbox.pack_start (_encoding_options_label, false, false);
	_encoding_options_vbox.pack_start (_encoding_options_table, false, false, 12);
	_encoding_options_vbox.pack_end (_src_quality_hbox, false, false);
	_encoding_options_table.set_spacings (1);

	/* buttons */
	_cancel_button = add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	_save_button = add_button (Gtk::Stock::SAVE, Gtk::RESPONSE_APPLY);
	_cancel_button->signal_clicked ().connect (sigc::mem_fun (*this, &ExportFormatDialog::revert));
	// Save starts disabled and then follows the manager's CompleteChanged signal, so a profile
	// with missing choices cannot be saved from here. The state at opening is read from
	// is_complete after loading, since a signal may not come for a profile that was complete from
	// the start.
	_save_button->set_sensitive (false);
	_save_button->signal_clicked ().connect (sigc::mem_fun (*this, &ExportFormatDialog::end_dialog));
	connect_here (_manager.CompleteChanged, *this, [this] (bool yn) { _save_button->set_sensitive (yn); });
	// These four handlers are connected before load_state, unlike the ones further down. Loading
	// therefore runs them, which passes the values just read from the profile back to the manager.
	_cue_checkbox.signal_toggled ().connect (sigc::mem_fun (*this, &ExportFormatDialog::update_with_cue));
	_toc_checkbox.signal_toggled ().connect (sigc::mem_fun (*this, &ExportFormatDialog::update_with_toc));
	_chapters_checkbox.signal_toggled ().connect (sigc::mem_fun (*this, &ExportFormatDialog::update_with_mp4chaps));
	_command_entry.signal_changed ().connect (sigc::mem_fun (*this, &ExportFormatDialog::update_command));
	_metadata_table.set_spacings (4);
	_metadata_table.attach (_tag_checkbox, 0, 1, 0, 1, xf, xf);
	_metadata_table.attach (_cue_checkbox, 1, 2, 0, 1, xf, xf);
	_metadata_table.attach (_chapters_checkbox, 0, 1, 1, 2, xf, xf);
	_metadata_table.attach (_toc_checkbox, 1, 2, 1, 2, xf, xf);

	/* names that tell the lists apart (for themes and for tests) */
	_compatibility_view.set_name ("ExportCompatibilityList");
	_quality_view.set_name ("ExportQualityList");
	_format_view.set_name ("ExportFileFormatList");
	_sample_rate_view.set_name ("ExportSampleRateList");
	_sample_format_view.set_name ("ExportSampleFormatList");
	_dither_type_view.set_name ("ExportDitherList");
	_normalize_dbfs_spinbutton.set_name ("ExportNormalizeDbfs");
	_normalize_lufs_spinbutton.set_name ("ExportNormalizeLufs");
	_normalize_dbtp_spinbutton.set_name ("ExportNormalizeDbtp");

	/* the profile as it is */
	load_state (_format);
	/* a profile that is complete already may be saved as it stands */
	_save_button->set_sensitive (_manager.is_complete ());

	/* the user's edits from here on */
	_name_entry.signal_changed ().connect (sigc::mem_fun (*this, &ExportFormatDialog::update_name));
	_trim_start_checkbox.signal_toggled ().connect (sigc::mem_fun (*this, &ExportFormatDialog::update_trim_start_selection));
	_trim_end_checkbox.signal_toggled ().connect (sigc::mem_fun (*this, &ExportFormatDialog::update_trim_end_selection));
	// The whole normalize group shares one handler, which reads every widget of the group and
	// sends all values together. It does not matter which of them changed.
	_normalize_checkbox.signal_toggled ().connect (sigc::mem_fun (*this, &ExportFormatDialog::update_normalize_selection));
	_normalize_peak_rb.signal_toggled ().connect (sigc::mem_fun (*this, &ExportFormatDialog::update_normalize_selection));
	_normalize_loudness_rb.signal_toggled ().connect (sigc::mem_fun (*this, &ExportFormatDialog::update_normalize_selection));
	_normalize_tp_limiter.signal_changed ().connect (sigc::mem_fun (*this, &ExportFormatDialog::update_normalize_selection));
	_normalize_dbfs_spinbutton.signal_value_changed ().connect (sigc::mem_fun (*this, &ExportFormatDialog::update_normalize_selection));
	_normalize_lufs_spinbutton.signal_value_changed ().connect (sigc::mem_fun (*this, &ExportFormatDialog::update_normalize_selection));
	_normalize_dbtp_spinbutton.signal_value_changed ().connect (sigc::mem_fun (*this, &ExportFormatDialog::update_normalize_selection));
	_silence_start_checkbox.signal_toggled ().connect (sigc::mem_fun (*this, &ExportFormatDialog::update_silence_start_selection));
	_silence_start_clock->ValueChanged.connect (sigc::mem_fun (*this, &ExportFormatDialog::update_silence_start_selection));
	_silence_end_checkbox.signal_toggled ().connect (sigc::mem_fun (*this, &ExportFormatDialog::update_silence_end_selection));
	_silence_end_clock->ValueChanged.connect (sigc::mem_fun (*this, &ExportFormatDialog::update_silence_end_selection));
	_src_quality_combo.signal_changed ().connect (sigc::mem_fun (*this, &ExportFormatDialog::update_src_quality_selection));
	_codec_quality_combo.signal_changed ().connect (sigc::mem_fun (*this, &ExportFormatDialog::update_codec_quality_selection));
	_demo_noise_mode_combo.signal_changed ().connect (sigc::mem_fun (*this, &ExportFormatDialog::update_demo_noise_selection));
	_demo_noise_level_spinbutton.signal_value_changed ().connect (sigc::mem_fun (*this, &ExportFormatDialog::update_demo_noise_selection));
	// Renderer 0 of a column is the one packed first, which init_format_table makes the check box.
	// If the text were packed first, the cast would give null and clicks on the boxes would go
	// nowhere.
	if (Gtk::CellRendererToggle* t = dynamic_cast<Gtk::CellRendererToggle*> (_compatibility_view.get_column_cell_renderer (0))) {
		t->signal_toggled ().connect ([this] (Glib::ustring const& path) { update_compatibility_selection (path); });
	}
	// The connection is kept because prohibit_compatibility_selection blocks it while it clears
	// the selection.
	_compatibility_select_connection = _compatibility_view.get_selection ()->signal_changed ().connect (sigc::mem_fun (*this, &ExportFormatDialog::prohibit_compatibility_selection));
	// The selection handlers are connected after load_state, so building the lists and selecting
	// the profile's entries for the first time does not run them.
	_quality_view.get_selection ()->signal_changed ().connect (sigc::mem_fun (*this, &ExportFormatDialog::update_quality_selection));
	_format_view.get_selection ()->signal_changed ().connect (sigc::mem_fun (*this, &ExportFormatDialog::update_format_selection));
	_sample_rate_view.get_selection ()->signal_changed ().connect (sigc::mem_fun (*this, &ExportFormatDialog::update_sample_rate_selection));
	_sample_format_view.get_selection ()->signal_changed ().connect (sigc::mem_fun (*this, &ExportFormatDialog::update_sample_format_selection));
	_dither_type_view.get_selection ()->signal_changed ().connect (sigc::mem_fun (*this, &ExportFormatDialog::update_dither_type_selection));
	_tag_checkbox.signal_toggled ().connect (sigc::mem_fun (*this, &ExportFormatDialog::update_tagging_selection));

	/* the frames */
	auto frame = [] (char const* title, Gtk::Widget& w) {
		// Frame and alignment are managed, so the container they are put in deletes them. The
		// widget passed in is a member of the dialog and keeps its own lifetime.
		Gtk::Frame* f = Gtk::manage (new Gtk::Frame (title));
		f->set_border_width (2);
		Gtk::Alignment* a = Gtk::manage (new Gtk::Alignment (0, 0, 1, 1));
		a->set_padding (4, 4, 6, 6);
		a->add (w);
		f->add (*a);
		return f;
	};
	_outer_table.set_spacings (6);
	_outer_table.attach (_name_hbox, 0, 2, 0, 1, xf, Gtk::SHRINK);
	_outer_table.attach (*frame (_("Pre Process"), _silence_table), 0, 1, 1, 2, xf, Gtk::SHRINK);
	_outer_table.attach (*frame (_("Watermark"), _demo_noise_table), 1, 2, 1, 2, xf, Gtk::FILL);
	_outer_table.attach (*frame (_("Format"), _format_table), 0, 1, 2, 3, xf, xf);
	_outer_table.attach (*frame (_("Encoding"), _encoding_options_vbox), 1, 2, 2, 3, xf, xf);
	_outer_table.attach (*frame (_("Metadata"), _metadata_table), 0, 2, 3, 4, xf, Gtk::SHRINK);
	_outer_table.attach (*frame (_("Post Export"), _command_vbox), 0, 2, 4, 5, xf, Gtk::SHRINK);
	get_vbox ()->pack_start (_outer_table, true, true);
	show_all_children ();
	apply_normalize_sensitivity ();
}

// The connections go first, so that no engine signal can reach the dialog while it is being taken
// apart; the handlers use the lists and views that are about to disappear.
ExportFormatDialog::~ExportFormatDialog ()
{
	drop_connections ();
	delete _original_state;
}

/* ---- layout and lists */

template <typename Cols>
void
ExportFormatDialog::entry_view (Gtk::TreeView& view, Glib::RefPtr<Gtk::ListStore>& list, Cols& cols)
{
	// Sets up a view for a list whose columns are ptr, color and label. The colour column feeds
	// the text's foreground, so change_compatibility can mark a row just by changing a string in
	// the model. Single mode permits one selected row or none, which is why selecting a row in
	// change_selection also releases the previous one.
	list = Gtk::ListStore::create (cols);
	view.set_model (list);
	view.set_headers_visible (false);
	view.get_selection ()->set_mode (Gtk::SELECTION_SINGLE);
	Gtk::CellRendererText* r = Gtk::manage (new Gtk::CellRendererText);
	Gtk::TreeViewColumn* c = Gtk::manage (new Gtk::TreeViewColumn ("", *r));
	c->add_attribute (r->property_text (), cols.label);
	c->add_attribute (r->property_foreground (), cols.color);
	view.append_column (*c);
}

// Fills the lists from the manager's entries and connects each entry's signals to the matching
// change method. It has to run once and before load_state, which looks its rows up in these lists
// and relies on the signals to move the views.
void
ExportFormatDialog::init_format_table ()
{
	const Gtk::AttachOptions xf = Gtk::EXPAND | Gtk::FILL;
	_format_table.set_spacings (1);
	Gtk::Label* labels[] = { &_compatibility_label, &_quality_label, &_format_label, &_sample_rate_label };
	Gtk::TreeView* views[] = { &_compatibility_view, &_quality_view, &_format_view, &_sample_rate_view };
	// Column i takes its label in row 0 and its list in row 1, so both arrays must keep the same
	// order: for i = 2 the file format label stands above the file format list.
	for (int i = 0; i < 4; ++i) {
		_format_table.attach (*labels[i], i, i + 1, 0, 1, xf, Gtk::SHRINK);
		_format_table.attach (*views[i], i, i + 1, 1, 2, xf, xf);
	}

	/* compatibilities: chosen by their check boxes, several at once */
	_compatibility_list = Gtk::ListStore::create (_compatibility_cols);
	_compatibility_view.set_model (_compatibility_list);
	_compatibility_view.set_headers_visible (false);
	_compatibility_view.get_selection ()->set_mode (Gtk::SELECTION_SINGLE);
	for (auto const& c : _manager.get_compatibilities ()) {
		Gtk::TreeModel::Row row = *_compatibility_list->append ();
		row[_compatibility_cols.ptr] = c;
		row[_compatibility_cols.selected] = false;
		row[_compatibility_cols.label] = c->name ();
		// The slot gets a weak pointer because it is stored in a signal of the entry itself; a
		// shared pointer there would make the entry hold itself alive. The same is done for
		// qualities, formats and rates below.
		WeakExportFormatCompatibilityPtr w (c);
		connect_here (c->SelectChanged, *this, [this, w] (bool yn) { change_compatibility_selection (yn, w); });
	}
	{
		Gtk::TreeViewColumn* col = Gtk::manage (new Gtk::TreeViewColumn (""));
		Gtk::CellRendererToggle* t = Gtk::manage (new Gtk::CellRendererToggle);
		t->set_activatable (true);
		// The check box must be packed before the text, as the constructor fetches the column's
		// first renderer to connect its toggled signal.
		col->pack_start (*t, false);
		col->add_attribute (t->property_active (), _compatibility_cols.selected);
		Gtk::CellRendererText* r = Gtk::manage (new Gtk::CellRendererText);
		r->property_editable () = false;
		col->pack_start (*r, true);
		col->add_attribute (r->property_text (), _compatibility_cols.label);
		_compatibility_view.append_column (*col);
	}

	entry_view (_quality_view, _quality_list, _quality_cols);
	for (auto const& q : _manager.get_qualities ()) {
		Gtk::TreeModel::Row row = *_quality_list->append ();
		row[_quality_cols.ptr] = q;
		// Rows start out white, the colour for compatible; CompatibleChanged turns them red and
		// back.
		row[_quality_cols.color] = std::string ("white");
		row[_quality_cols.label] = q->name ();
		ExportFormatManager::WeakQualityPtr w (q);
		connect_here (q->SelectChanged, *this, [this, w] (bool yn) { change_quality_selection (yn, w); });
		connect_here (q->CompatibleChanged, *this, [this, w] (bool yn) { change_quality_compatibility (yn, w); });
	}

	entry_view (_format_view, _format_list, _format_cols);
	for (auto const& f : _manager.get_formats ()) {
		Gtk::TreeModel::Row row = *_format_list->append ();
		row[_format_cols.ptr] = f;
		row[_format_cols.color] = std::string ("white");
		row[_format_cols.label] = f->name ();
		WeakExportFormatPtr w (f);
		connect_here (f->SelectChanged, *this, [this, w] (bool yn) { change_format_selection (yn, w); });
		connect_here (f->CompatibleChanged, *this, [this, w] (bool yn) { change_format_compatibility (yn, w); });
		// Formats with sample formats report those choices and their dithering through signals of
		// their own. They are connected here for every such format, not when its pane opens. A
		// signal from a format whose entries are not listed at the moment finds no row in
		// change_selection or change_compatibility and changes nothing.
		if (HasSampleFormat* hsf = dynamic_cast<HasSampleFormat*> (f.get ())) {
			connect_here (hsf->SampleFormatSelectChanged, *this, [this] (bool yn, HasSampleFormat::WeakSampleFormatPtr s) { change_sample_format_selection (yn, s); });
			connect_here (hsf->SampleFormatCompatibleChanged, *this, [this] (bool yn, HasSampleFormat::WeakSampleFormatPtr s) { change_sample_format_compatibility (yn, s); });
			connect_here (hsf->DitherTypeSelectChanged, *this, [this] (bool yn, HasSampleFormat::WeakDitherTypePtr d) { change_dither_type_selection (yn, d); });
			connect_here (hsf->DitherTypeCompatibleChanged, *this, [this] (bool yn, HasSampleFormat::WeakDitherTypePtr d) { change_dither_type_compatibility (yn, d); });
		}
	}

	// All rates are listed at first. As soon as a format is selected, fill_sample_rate_lists
	// rebuilds the list with the rates that format supports.
	entry_view (_sample_rate_view, _sample_rate_list, _sample_rate_cols);
	for (auto const& r : _manager.get_sample_rates ()) {
		Gtk::TreeModel::Row row = *_sample_rate_list->append ();
		row[_sample_rate_cols.ptr] = r;
		row[_sample_rate_cols.color] = std::string ("white");
		row[_sample_rate_cols.label] = r->name ();
		ExportFormatManager::WeakSampleRatePtr w (r);
		connect_here (r->SelectChanged, *this, [this, w] (bool yn) { change_sample_rate_selection (yn, w); });
		connect_here (r->CompatibleChanged, *this, [this, w] (bool yn) { change_sample_rate_compatibility (yn, w); });
	}

	/* resampling qualities: value 4 (linear) before 3 (zero order hold) */
	_src_quality_list = Gtk::ListStore::create (_src_quality_cols);
	_src_quality_combo.set_model (_src_quality_list);
	const std::pair<EFB::SRCQuality, char const*> srcs[] = {
		{ EFB::SRC_SincBest, _("Best (sinc)") }, { EFB::SRC_SincMedium, _("Medium (sinc)") }, { EFB::SRC_SincFast, _("Fast (sinc)") },
		{ EFB::SRC_Linear, _("Linear") }, { EFB::SRC_ZeroOrderHold, _("Zero order hold") },
	};
	for (auto const& s : srcs) {
		Gtk::TreeModel::Row row = *_src_quality_list->append ();
		// The value is stored in the row because row number and value differ: Linear is row 3 but
		// has the value 4. Lookups must therefore compare this column and not the position.
		row[_src_quality_cols.id] = s.first;
		row[_src_quality_cols.label] = s.second;
	}
	/* the watermark modes; two minutes are 120000 ms */
	_demo_noise_list = Gtk::ListStore::create (_demo_noise_cols);
	_demo_noise_mode_combo.set_model (_demo_noise_list);
	// Burst length and distance between bursts, both in milliseconds: half a second every 15
	// seconds is 500 and 15000. load_state recognises a mode by both numbers, since the length
	// 1000 occurs in two of the modes. Zero in either one counts as no watermark when the level is
	// enabled or disabled.
	struct Noise {
		char const* label;
		int duration;
		int interval;
	};
	const Noise noises[] = {
		{ _("No Watermark"), 0, 0 },
		{ _("1/2 sec white noise every 15 sec"), 500, 15000 },
		{ _("1 sec white noise every 30 sec"), 1000, 30000 },
		{ _("1 sec white noise every 2 mins"), 1000, 120000 },
	};
	for (auto const& n : noises) {
		Gtk::TreeModel::Row row = *_demo_noise_list->append ();
		row[_demo_noise_cols.label] = n.label;
		row[_demo_noise_cols.duration] = n.duration;
		row[_demo_noise_cols.interval] = n.interval;
	}
	for (Gtk::ComboBox* c : { &_src_quality_combo, &_demo_noise_mode_combo }) {
		Gtk::CellRendererText* r = Gtk::manage (new Gtk::CellRendererText);
		r->property_editable () = false;
		c->pack_start (*r, true);
		// The two combo boxes have different models, so each needs the label column of its own; a
		// column of the other record could point at the wrong index or type.
		c->add_attribute (r->property_text (), c == &_src_quality_combo ? _src_quality_cols.label : _demo_noise_cols.label);
		// Row 0 is a starting display. The changed handlers are not connected yet, so this choice
		// does not reach the engine, and load_state moves the boxes to the profile's values.
		c->set_active (0);
	}
	_demo_noise_mode_combo.set_tooltip_text (_("This option allows one to add noise, to send complete mixes to the clients for preview but watermarked. White noise is injected after analysis, right before the sample-format conversion or encoding. The first noise burst happens at 1/3 of the interval. Note: there is currently no limiter."));
}

// Creates the two lists of the sample format pane without rows and without placing the views.
// show_sample_format_pane attaches and fills them when a format needs them, so this must have
// happened before the first format is loaded.
void
ExportFormatDialog::init_encoding_option_widgets ()
{
	entry_view (_sample_format_view, _sample_format_list, _sample_format_cols);
	entry_view (_dither_type_view, _dither_type_list, _dither_type_cols);
}

// The text continues the name entry to its left, which is why it begins with a colon. It runs on
// every DescriptionChanged and once during construction.
void
ExportFormatDialog::update_description ()
{
	_name_description_label.set_text (": " + _format->description (false));
}

// Enables the fields that count for the current choice. With normalizing on and loudness chosen,
// the LUFS and dBTP values and the limiter mode are open and the dBFS value is closed; with peak
// chosen it is the reverse; with normalizing off all four are closed. Nothing is sent to the
// engine, so closed fields keep their values.
void
ExportFormatDialog::apply_normalize_sensitivity ()
{
	const bool n = _normalize_checkbox.get_active ();
	const bool l = _normalize_loudness_rb.get_active ();
	_normalize_tp_limiter.set_sensitive (n && l);
	_normalize_lufs_spinbutton.set_sensitive (n && l);
	_normalize_dbtp_spinbutton.set_sensitive (n && l);
	_normalize_dbfs_spinbutton.set_sensitive (n && !l);
}

/* ---- the views to the engine */

void
ExportFormatDialog::update_compatibility_selection (std::string const& path)
{
	// A path that no longer names a row gives an empty iterator, and the click is dropped.
	Gtk::TreeModel::iterator it = _compatibility_list->get_iter (path);
	if (!it) {
		return;
	}
	/* the check box shows the state before the click: the click flips it */
	const bool yn = !(bool) (*it)[_compatibility_cols.selected];
	(*it)[_compatibility_cols.selected] = yn;
	ExportFormatCompatibilityPtr c = (*it)[_compatibility_cols.ptr];
	// The row was changed before this call. When the engine answers with SelectChanged,
	// change_compatibility_selection writes the same value into the row again, which has no
	// further effect.
	c->set_selected (yn);
}

// Compatibilities are chosen by their check boxes, so a highlighted row would mean nothing and is
// cleared at once. Clearing emits the selection's changed signal, which leads back here; the
// connection is blocked meanwhile to stop that recursion.
void
ExportFormatDialog::prohibit_compatibility_selection ()
{
	_compatibility_select_connection.block (true);
	_compatibility_view.get_selection ()->unselect_all ();
	_compatibility_select_connection.block (false);
}

// Hands a view's selection to the engine, called from the changed handlers of the five entry
// lists. A call with the guard raised comes from a selection that the program moved itself, and
// returns without touching the engine.
template <typename Cols>
void
ExportFormatDialog::update_selection (Gtk::TreeView& view, Glib::RefPtr<Gtk::ListStore>& list, Cols& cols)
{
	if (_update_guard > 0) {
		return;
	}
	/* the row chosen first (selecting it unselects the rest in the engine) */
	for (Gtk::TreeModel::Row row : list->children ()) {
		if (view.get_selection ()->is_selected (row)) {
			typename Cols::PtrType p = row[cols.ptr];
			p->set_selected (true);
		}
	}
	// The view is asked again instead of remembering the first pass, because the engine's signals
	// may have moved the selection in between. With no row selected, the first pass does nothing
	// and this one unselects every listed entry.
	for (Gtk::TreeModel::Row row : list->children ()) {
		if (!view.get_selection ()->is_selected (row)) {
			typename Cols::PtrType p = row[cols.ptr];
			p->set_selected (false);
		}
	}
	// The specification may hold another codec quality after the new choice, so the combo box is
	// set from it again.
	set_codec_quality_selection ();
}

void
ExportFormatDialog::update_quality_selection ()
{
	update_selection (_quality_view, _quality_list, _quality_cols);
}

void
ExportFormatDialog::update_format_selection ()
{
	update_selection (_format_view, _format_list, _format_cols);
}

void
ExportFormatDialog::update_sample_rate_selection ()
{
	update_selection (_sample_rate_view, _sample_rate_list, _sample_rate_cols);
}

// The rows belong to the format whose pane is showing, so this changes that format's sample
// formats and no other's. The dithering handler below works the same way.
void
ExportFormatDialog::update_sample_format_selection ()
{
	update_selection (_sample_format_view, _sample_format_list, _sample_format_cols);
}

void
ExportFormatDialog::update_dither_type_selection ()
{
	update_selection (_dither_type_view, _dither_type_list, _dither_type_cols);
}

/* ---- the engine to the views */

template <typename Cols, typename Weak>
bool
ExportFormatDialog::change_selection (bool yn, Weak w, Gtk::TreeView& view, Glib::RefPtr<Gtk::ListStore>& list, Cols& cols)
{
	// Moving the selection emits its changed signal, which calls update_selection; the raised
	// guard makes that call return. It is a counter and not a flag because revert raises it around
	// load_state, and the decrement at the end here must not open it for the rest of that load.
	++_update_guard;
	auto ptr = w.lock ();
	bool found = false;
	if (!ptr) {
		// An entry that no longer exists cannot be looked up, so the view is left with nothing
		// selected.
		view.get_selection ()->unselect_all ();
	} else {
		for (Gtk::TreeModel::Row row : list->children ()) {
			typename Cols::PtrType p = row[cols.ptr];
			// An entry without a row leaves the selection as it is. This happens, for example,
			// with a rate that fill_sample_rate_lists left out because the current format does not
			// support it.
			if (p == ptr) {
				if (yn) {
					view.get_selection ()->select (row);
				} else {
					view.get_selection ()->unselect (row);
				}
				found = true;
				break;
			}
		}
	}
	--_update_guard;
	return found && ptr;
}

// Recolours the one row of an entry and leaves the selection alone, so no guard is needed. An
// incompatible row stays in the list and can still be chosen. The exact string "red" is relied on
// by format_entries.
template <typename Cols, typename Weak>
void
ExportFormatDialog::change_compatibility (bool yn, Weak w, Glib::RefPtr<Gtk::ListStore>& list, Cols& cols)
{
	auto ptr = w.lock ();
	if (!ptr) {
		return;
	}
	for (Gtk::TreeModel::Row row : list->children ()) {
		typename Cols::PtrType p = row[cols.ptr];
		if (p == ptr) {
			row[cols.color] = std::string (yn ? "white" : "red");
			break;
		}
	}
}

// Writes the check mark into the model. This does not emit the renderer's toggled signal, which
// comes from a click, so the engine is not told again. An expired entry or one without a row is
// ignored.
void
ExportFormatDialog::change_compatibility_selection (bool yn, WeakExportFormatCompatibilityPtr w)
{
	++_update_guard;
	if (ExportFormatCompatibilityPtr c = w.lock ()) {
		for (Gtk::TreeModel::Row row : _compatibility_list->children ()) {
			// A row element is a proxy object; the cast reads the stored pointer out of it so that
			// the two can be compared.
			if ((ExportFormatCompatibilityPtr) row[_compatibility_cols.ptr] == c) {
				row[_compatibility_cols.selected] = yn;
				break;
			}
		}
	}
	--_update_guard;
}

void
ExportFormatDialog::change_quality_selection (bool yn, ExportFormatManager::WeakQualityPtr w)
{
	change_selection (yn, w, _quality_view, _quality_list, _quality_cols);
}

void
ExportFormatDialog::change_quality_compatibility (bool yn, ExportFormatManager::WeakQualityPtr w)
{
	change_compatibility (yn, w, _quality_list, _quality_cols);
}

// Besides moving the selection, a newly selected format rebuilds the encoding pane. Unselecting a
// format does not clear the pane: it stays until another format is selected, which avoids an empty
// pane between the two signals of a change.
void
ExportFormatDialog::change_format_selection (bool yn, WeakExportFormatPtr w)
{
	change_selection (yn, w, _format_view, _format_list, _format_cols);
	ExportFormatPtr f = w.lock ();
	if (yn && f) {
		change_encoding_options (f);
	}
}

void
ExportFormatDialog::change_format_compatibility (bool yn, WeakExportFormatPtr w)
{
	change_compatibility (yn, w, _format_list, _format_cols);
}

void
ExportFormatDialog::change_sample_rate_selection (bool yn, ExportFormatManager::WeakSampleRatePtr w)
{
	change_selection (yn, w, _sample_rate_view, _sample_rate_list, _sample_rate_cols);
	ExportFormatManager::SampleRatePtr r = w.lock ();
	// Without a session there is no rate to compare with, and the combo box keeps its state;
	// set_session calls this method again to catch up. With a session at 48000, choosing 44100
	// enables the conversion quality and choosing 48000 disables it. A rate value of 1 disables it
	// too.
	if (yn && r && _session) {
		/* nothing to convert at the session's own rate */
		_src_quality_combo.set_sensitive ((uint32_t) r->rate != 1 && (samplecnt_t) r->rate != _session->sample_rate ());
	}
}

void
ExportFormatDialog::change_sample_rate_compatibility (bool yn, ExportFormatManager::WeakSampleRatePtr w)
{
	change_compatibility (yn, w, _sample_rate_list, _sample_rate_cols);
}

void
ExportFormatDialog::change_sample_format_selection (bool yn, HasSampleFormat::WeakSampleFormatPtr w)
{
	change_selection (yn, w, _sample_format_view, _sample_format_list, _sample_format_cols);
}

void
ExportFormatDialog::change_sample_format_compatibility (bool yn, HasSampleFormat::WeakSampleFormatPtr w)
{
	change_compatibility (yn, w, _sample_format_list, _sample_format_cols);
}

void
ExportFormatDialog::change_dither_type_selection (bool yn, HasSampleFormat::WeakDitherTypePtr w)
{
	change_selection (yn, w, _dither_type_view, _dither_type_list, _dither_type_cols);
}

void
ExportFormatDialog::change_dither_type_compatibility (bool yn, HasSampleFormat::WeakDitherTypePtr w)
{
	change_compatibility (yn, w, _dither_type_list, _dither_type_cols);
}

/* ---- the encoding pane */

void
ExportFormatDialog::change_encoding_options (ExportFormatPtr f)
{
	// Requires a format that is not null, which change_format_selection checks. The rates are
	// refilled first, then the old pane is emptied before the new one is built: the panes reuse
	// the same member widgets, and a GTK widget can have just one parent at a time.
	fill_sample_rate_lists (f);
	empty_encoding_option_table ();
	// The first class in this chain that matches decides the pane, so for a format that is more
	// than one of them the order of the tests matters.
	if (std::dynamic_pointer_cast<ExportFormatLinear> (f)) {
		show_linear_enconding_options (*std::dynamic_pointer_cast<ExportFormatLinear> (f));
	} else if (std::dynamic_pointer_cast<ExportFormatOggVorbis> (f)) {
		show_ogg_enconding_options (*std::dynamic_pointer_cast<ExportFormatOggVorbis> (f));
	} else if (std::dynamic_pointer_cast<ExportFormatOggOpus> (f)) {
		show_opus_enconding_options (*std::dynamic_pointer_cast<ExportFormatOggOpus> (f));
	} else if (std::dynamic_pointer_cast<ExportFormatFLAC> (f)) {
		show_flac_enconding_options (*std::dynamic_pointer_cast<ExportFormatFLAC> (f));
	} else if (std::dynamic_pointer_cast<ExportFormatBWF> (f)) {
		show_bwf_enconding_options (*std::dynamic_pointer_cast<ExportFormatBWF> (f));
	} else if (std::dynamic_pointer_cast<ExportFormatMPEG> (f)) {
		show_mpeg_enconding_options (*std::dynamic_pointer_cast<ExportFormatMPEG> (f));
	} else if (std::dynamic_pointer_cast<ExportFormatFFMPEG> (f)) {
		show_ffmpeg_enconding_options (*std::dynamic_pointer_cast<ExportFormatFFMPEG> (f));
	} else {
		// The table is left empty in this case, while the heading, which stands outside the table,
		// keeps the text of the previous format.
		std::cout << "Unrecognized format!" << std::endl;
	}
	// Just the box's sensitivity follows the format here; its check mark and the manager's tagging
	// choice are not changed.
	_tag_checkbox.set_sensitive (f->supports_tagging ());
}

// Takes the list of children before removing anything, so the loop does not walk a container that
// is changing. The widgets are members of the dialog: removing them takes them out of the table
// without destroying them, ready for the next pane.
void
ExportFormatDialog::empty_encoding_option_table ()
{
	std::vector<Gtk::Widget*> children = _encoding_options_table.get_children ();
	for (Gtk::Widget* w : children) {
		remove_widget (*w, &_encoding_options_table);
	}
}

void
ExportFormatDialog::remove_widget (Gtk::Widget& w, Gtk::Container* parent)
{
	parent->remove (w);
}

// Places the sample format and dithering lists side by side, headings in row 0 and lists in row 1,
// and fills them from the given format. The table must have been emptied before, as the views may
// still sit in it from the previous format.
void
ExportFormatDialog::show_sample_format_pane (char const* title, int rows, HasSampleFormat& part)
{
	const Gtk::AttachOptions xf = Gtk::EXPAND | Gtk::FILL;
	_encoding_options_label.set_markup ("<b>" + Glib::Markup::escape_text (title) + "</b>");
	_encoding_options_table.resize (rows, 2);
	_encoding_options_table.attach (_sample_format_label, 0, 1, 0, 1, xf, xf);
	_encoding_options_table.attach (_dither_label, 1, 2, 0, 1, xf, xf);
	_encoding_options_table.attach (_sample_format_view, 0, 1, 1, 2, xf, xf);
	_encoding_options_table.attach (_dither_type_view, 1, 2, 1, 2, xf, xf);
	fill_sample_format_lists (part);
	// A widget attached for the first time after the constructor has finished was not reached by
	// the show_all_children there and would stay invisible without this call.
	show_all_children ();
}

// The counterpart for formats with a codec quality in place of sample formats: a single combo box
// in row 0. It has the same need for an emptied table and for showing its widgets afterwards.
void
ExportFormatDialog::show_codec_quality_pane (char const* title, int rows, HasCodecQuality& part)
{
	const Gtk::AttachOptions xf = Gtk::EXPAND | Gtk::FILL;
	_encoding_options_label.set_markup ("<b>" + Glib::Markup::escape_text (title) + "</b>");
	_encoding_options_table.resize (rows, 1);
	_encoding_options_table.attach (_codec_quality_combo, 0, 1, 0, 1, xf, xf);
	fill_codec_quality_lists (part);
	show_all_children ();
}

void
ExportFormatDialog::show_linear_enconding_options (HasSampleFormat& f)
{
	show_sample_format_pane (_("Linear encoding options"), 2, f);
}

void
ExportFormatDialog::show_ogg_enconding_options (HasCodecQuality& f)
{
	show_codec_quality_pane (_("Ogg Vorbis options"), 2, f);
}

void
ExportFormatDialog::show_opus_enconding_options (HasCodecQuality& f)
{
	show_codec_quality_pane (_("OPUS options"), 1, f);
}

// The pane is given three rows but fills two, so the last row stays empty. The other sample format
// panes ask for exactly two.
void
ExportFormatDialog::show_flac_enconding_options (HasSampleFormat& f)
{
	show_sample_format_pane (_("FLAC options"), 3, f);
}

void
ExportFormatDialog::show_bwf_enconding_options (HasSampleFormat& f)
{
	show_sample_format_pane (_("Broadcast Wave options"), 2, f);
}

void
ExportFormatDialog::show_mpeg_enconding_options (HasCodecQuality& f)
{
	show_codec_quality_pane (_("Variable bit rate quality"), 1, f);
}

void
ExportFormatDialog::show_ffmpeg_enconding_options (HasCodecQuality& f)
{
	show_codec_quality_pane (_("FFMPEG/MP3 options"), 1, f);
}

void
ExportFormatDialog::fill_sample_rate_lists (ExportFormatPtr f)
{
	// Clearing the list drops its selection and emits changed. With the guard raised,
	// update_selection does not take that for the user giving up the rate, and the engine keeps
	// its choice for the lookup at the end.
	++_update_guard;
	_sample_rate_list->clear ();
	--_update_guard;
	// The second argument of supports_rate is the session's nominal rate, or 0 while there is no
	// session. The result can therefore change when a session arrives, and set_session fills the
	// list again for that reason.
	for (auto const& r : _manager.get_sample_rates ()) {
		/* (the session's rate counts as the rate it is) */
		if (!f->supports_rate (r->rate, _session ? (int) _session->nominal_sample_rate () : 0)) {
			continue;
		}
		Gtk::TreeModel::Row row = *_sample_rate_list->append ();
		row[_sample_rate_cols.ptr] = r;
		// A new row has missed any earlier CompatibleChanged signal, so its colour is asked from
		// the entry itself.
		row[_sample_rate_cols.color] = std::string (r->compatible () ? "white" : "red");
		row[_sample_rate_cols.label] = r->name ();
	}
	/* the rate stays chosen when the new format writes it */
	if (ExportFormatManager::SampleRatePtr sel = _manager.get_selected_sample_rate ()) {
		// The call goes through the normal path and also updates the conversion quality box. If
		// the new format does not support the selected rate, there is no row for it: the view
		// shows no selection although the manager still holds the rate.
		change_sample_rate_selection (true, ExportFormatManager::WeakSampleRatePtr (sel));
	}
}

void
ExportFormatDialog::fill_sample_format_lists (HasSampleFormat& part)
{
	// One raised guard covers both lists, since clearing them and selecting the chosen rows would
	// each emit changed and send half-filled lists back to the engine.
	++_update_guard;
	_sample_format_list->clear ();
	for (auto const& s : part.get_sample_formats ()) {
		Gtk::TreeModel::Row row = *_sample_format_list->append ();
		row[_sample_format_cols.ptr] = s;
		row[_sample_format_cols.color] = std::string (s->compatible () ? "white" : "red");
		row[_sample_format_cols.label] = s->name ();
		// The engine's own flag decides the selected row, so a format that is shown again comes
		// back with the sample format it had before.
		if (s->selected ()) {
			_sample_format_view.get_selection ()->select (row);
		}
	}
	_dither_type_list->clear ();
	for (auto const& d : part.get_dither_types ()) {
		Gtk::TreeModel::Row row = *_dither_type_list->append ();
		row[_dither_type_cols.ptr] = d;
		row[_dither_type_cols.color] = std::string ("white");
		row[_dither_type_cols.label] = d->name ();
		if (d->selected ()) {
			_dither_type_view.get_selection ()->select (row);
		}
	}
	// The guard can come down before the colours are set, because changing a colour does not touch
	// the selection.
	--_update_guard;
	/* the dither column follows the engine's view of the sample format */
	for (auto const& d : part.get_dither_types ()) {
		if (!d->compatible ()) {
			change_dither_type_compatibility (false, HasSampleFormat::WeakDitherTypePtr (d));
		}
	}
}

// Works without the guard. Clearing the list leaves the combo box with no active row, and
// update_codec_quality_selection sends nothing in that case. Setting the active row afterwards
// does run that handler, but with the value the specification already holds.
void
ExportFormatDialog::fill_codec_quality_lists (HasCodecQuality& part)
{
	_codec_quality_list->clear ();
	for (auto const& q : part.get_codec_qualities ()) {
		Gtk::TreeModel::Row row = *_codec_quality_list->append ();
		row[_codec_quality_cols.quality] = q->quality;
		row[_codec_quality_cols.label] = q->name;
	}
	set_codec_quality_selection ();
}

// Finds the row by its quality value, as the rows differ from format to format. When no row
// matches, or the list is empty, the combo box is left as it is.
void
ExportFormatDialog::set_codec_quality_selection ()
{
	for (Gtk::TreeModel::iterator it = _codec_quality_list->children ().begin (); it != _codec_quality_list->children ().end (); ++it) {
		if ((*it)[_codec_quality_cols.quality] == _format->codec_quality ()) {
			_codec_quality_combo.set_active (it);
			return;
		}
	}
}

/* ---- the specification to the widgets, and the widgets back */

void
ExportFormatDialog::load_state (ExportFormatSpecPtr spec)
{
	// Fills the simple widgets first and then selects the engine's entries in the order format,
	// rate, sample format, dithering. The lists must exist by now. The constructor calls it before
	// most edit handlers are connected, so whatever those handlers would do for the widgets'
	// sensitivity is done here by hand.
	_name_entry.set_text (spec->name ());
	_normalize_checkbox.set_active (spec->normalize ());
	_normalize_peak_rb.set_active (!spec->normalize_loudness ());
	// Limiting is row 0 and constraining is row 1, in the order the constructor added them.
	_normalize_tp_limiter.set_active (spec->use_tp_limiter () ? 0 : 1);
	// A radio button in a group cannot be switched off by itself: with loudness chosen, the call
	// on the peak button has no effect, and this line is the one that moves the choice.
	_normalize_loudness_rb.set_active (spec->normalize_loudness ());
	_normalize_dbfs_spinbutton.set_value (spec->normalize_dbfs ());
	_normalize_lufs_spinbutton.set_value (spec->normalize_lufs ());
	_normalize_dbtp_spinbutton.set_value (spec->normalize_dbtp ());

	_trim_start_checkbox.set_active (spec->trim_beginning ());
	_silence_head = spec->silence_beginning_time ();
	// The specification has no separate flag for added silence; the box is ticked when the length
	// is not zero. A length of 2.5 seconds ticks it, one of 0.0 does not.
	_silence_start_checkbox.set_active (!is_zero (_silence_head));
	_trim_end_checkbox.set_active (spec->trim_end ());
	_silence_tail = spec->silence_end_time ();
	_silence_end_checkbox.set_active (!is_zero (_silence_tail));
	// Converting a length for the clocks needs the session. Without one they are left alone, and
	// set_session shows the two stored lengths later.
	if (_session) {
		update_clock (*_silence_start_clock, _silence_head);
		update_clock (*_silence_end_clock, _silence_tail);
	}

	_cue_checkbox.set_active (spec->with_cue ());
	_toc_checkbox.set_active (spec->with_toc ());
	_chapters_checkbox.set_active (spec->with_mp4chaps ());

	// Row 0 is the fallback: a length and interval that match no row together, such as 1000 with
	// 15000, are shown as no watermark. A pair of 1000 and 120000 selects the last row.
	_demo_noise_mode_combo.set_active (0);
	for (Gtk::TreeModel::iterator it = _demo_noise_list->children ().begin (); it != _demo_noise_list->children ().end (); ++it) {
		if ((*it)[_demo_noise_cols.interval] == spec->demo_noise_interval () && (*it)[_demo_noise_cols.duration] == spec->demo_noise_duration ()) {
			_demo_noise_mode_combo.set_active (it);
			break;
		}
	}
	_demo_noise_level_spinbutton.set_value (spec->demo_noise_level ());
	{
		Gtk::TreeModel::iterator it = _demo_noise_mode_combo.get_active ();
		// Follows the rule of update_demo_noise_selection, which is not yet connected when the
		// constructor loads the profile. The iterator is tested first, since a combo box without
		// an active row gives an empty one.
		_demo_noise_level_spinbutton.set_sensitive (it && (*it)[_demo_noise_cols.duration] != 0 && (*it)[_demo_noise_cols.interval] != 0);
	}

	for (Gtk::TreeModel::iterator it = _src_quality_list->children ().begin (); it != _src_quality_list->children ().end (); ++it) {
		if ((*it)[_src_quality_cols.id] == spec->src_quality ()) {
			_src_quality_combo.set_active (it);
			break;
		}
	}
	// On the first load this list has no rows and the loop finds nothing; the quality is then
	// chosen when the format's pane is built further down, through fill_codec_quality_lists.
	for (Gtk::TreeModel::iterator it = _codec_quality_list->children ().begin (); it != _codec_quality_list->children ().end (); ++it) {
		if ((*it)[_codec_quality_cols.quality] == spec->codec_quality ()) {
			_codec_quality_combo.set_active (it);
			break;
		}
	}

	/* the engine's entries: the views follow their selection signals */
	for (auto const& f : _manager.get_formats ()) {
		if (spec->is_format (f)) {
			f->set_selected (true);
			/* (already selected in the engine: the pane is built here) */
			change_format_selection (true, WeakExportFormatPtr (f));
			break;
		}
	}
	// The rate comes after the format because building the format's pane refills the rate list; a
	// row selected earlier would be cleared with it.
	for (auto const& r : _manager.get_sample_rates ()) {
		if (r->rate == spec->sample_rate ()) {
			r->set_selected (true);
			change_sample_rate_selection (true, ExportFormatManager::WeakSampleRatePtr (r));
			break;
		}
	}
	// With no sample format in the profile, the dithering is skipped as well. The cast gives null
	// both when no format is selected and when the selected one has no sample formats.
	if (spec->sample_format () != EFB::SF_None) {
		if (auto hsf = std::dynamic_pointer_cast<HasSampleFormat> (_manager.get_selected_format ())) {
			for (auto const& s : hsf->get_sample_formats ()) {
				if (s->format == spec->sample_format ()) {
					s->set_selected (true);
					// An entry that was selected before may not signal again, so the view is moved
					// by a direct call. The dithering below is treated the same way.
					change_sample_format_selection (true, HasSampleFormat::WeakSampleFormatPtr (s));
					break;
				}
			}
			for (auto const& d : hsf->get_dither_types ()) {
				if (d->type == spec->dither_type ()) {
					d->set_selected (true);
					change_dither_type_selection (true, HasSampleFormat::WeakDitherTypePtr (d));
					break;
				}
			}
		}
	}

	apply_normalize_sensitivity ();
	// A profile can ask for tags while its format cannot carry them; the box is ticked when both
	// hold.
	_tag_checkbox.set_active (spec->tag () && spec->supports_tagging ());
	_command_entry.set_text (spec->command ());
}

// Connected after the first load, so filling the entry with the stored name does not count as the
// user naming the profile. If the manager answers with NameChanged, the comparison in that handler
// ends the exchange.
void
ExportFormatDialog::update_name ()
{
	_manager.set_name (_name_entry.get_text ());
}

// Sends the complete group of settings on each change, including the values that are disabled at
// the moment, so the specification holds both the peak and the loudness targets whichever is in
// use.
void
ExportFormatDialog::update_normalize_selection ()
{
	_manager.select_normalize (_normalize_checkbox.get_active ());
	_manager.select_normalize_loudness (_normalize_loudness_rb.get_active ());
	_manager.select_normalize_dbfs ((float) _normalize_dbfs_spinbutton.get_value ());
	// Row 0 is the limiter. Row 1, or no active row at all, which GTK reports as -1, turns it off.
	_manager.select_tp_limiter (_normalize_tp_limiter.get_active_row_number () == 0);
	_manager.select_normalize_lufs ((float) _normalize_lufs_spinbutton.get_value ());
	_manager.select_normalize_dbtp ((float) _normalize_dbtp_spinbutton.get_value ());
	apply_normalize_sensitivity ();
}

void
ExportFormatDialog::update_trim_start_selection ()
{
	_manager.select_trim_beginning (_trim_start_checkbox.get_active ());
}

void
ExportFormatDialog::update_trim_end_selection ()
{
	_manager.select_trim_end (_trim_end_checkbox.get_active ());
}

// Reads the clock into _silence_head even when the box is unticked, so the length is not lost.
// With 2 seconds on the clock, unticking hands the engine the zero value while _silence_head keeps
// the 2 seconds, and ticking again sends them. Without a session update_time leaves the stored
// length alone and that one is used.
void
ExportFormatDialog::update_silence_start_selection ()
{
	update_time (_silence_head, *_silence_start_clock);
	AnyTime zero;
	zero.type = AnyTime::Timecode;
	_manager.select_silence_beginning (_silence_start_checkbox.get_active () ? _silence_head : zero);
}

// The same steps for the end of the file, with _silence_tail and the second clock.
void
ExportFormatDialog::update_silence_end_selection ()
{
	update_time (_silence_tail, *_silence_end_clock);
	AnyTime zero;
	zero.type = AnyTime::Timecode;
	_manager.select_silence_end (_silence_end_checkbox.get_active () ? _silence_tail : zero);
}

void
ExportFormatDialog::update_src_quality_selection ()
{
	if (Gtk::TreeModel::iterator it = _src_quality_combo.get_active ()) {
		_manager.select_src_quality ((*it)[_src_quality_cols.id]);
	}
}

void
ExportFormatDialog::update_codec_quality_selection ()
{
	if (Gtk::TreeModel::iterator it = _codec_quality_combo.get_active ()) {
		_manager.select_codec_quality ((*it)[_codec_quality_cols.quality]);
	}
}

void
ExportFormatDialog::update_demo_noise_selection ()
{
	Gtk::TreeModel::iterator it = _demo_noise_mode_combo.get_active ();
	// Without an active row there is no length or interval to read, so the engine's values are
	// left as they are.
	if (!it) {
		_demo_noise_level_spinbutton.set_sensitive (false);
		return;
	}
	const int duration = (*it)[_demo_noise_cols.duration];
	const int interval = (*it)[_demo_noise_cols.interval];
	_demo_noise_level_spinbutton.set_sensitive (duration != 0 && interval != 0);
	// Length, interval and level are sent together, as one handler serves both the mode and the
	// level. Choosing one second every 30 seconds with the level at -20 sends 1000, 30000 and -20.
	// The cast to int loses nothing, since the spin button works without decimals.
	_manager.select_demo_noise_duration (duration);
	_manager.select_demo_noise_interval (interval);
	_manager.select_demo_noise_level ((int) _demo_noise_level_spinbutton.get_value ());
}

void
ExportFormatDialog::update_with_cue ()
{
	_manager.select_with_cue (_cue_checkbox.get_active ());
}

void
ExportFormatDialog::update_with_toc ()
{
	_manager.select_with_toc (_toc_checkbox.get_active ());
}

void
ExportFormatDialog::update_with_mp4chaps ()
{
	_manager.select_with_mp4chaps (_chapters_checkbox.get_active ());
}

// Connected after the first load. A profile that asks for tags in a format without them is shown
// unticked, and because this handler does not run then, the profile's own setting is not
// overwritten by opening the dialog.
void
ExportFormatDialog::update_tagging_selection ()
{
	_manager.select_tagging (_tag_checkbox.get_active ());
}

void
ExportFormatDialog::update_command ()
{
	_manager.set_command (_command_entry.get_text ());
}

// Turns the clock's length into a time of the kind the clock displays, so that update_clock can
// later restore both length and mode. Without a session there is no sample rate to convert with,
// and the time passed in stays unchanged.
void
ExportFormatDialog::update_time (AnyTime& time, AudioClock const& clock)
{
	if (!_session) {
		return;
	}
	const samplecnt_t samples = clock.current_duration (Temporal::timepos_t ()).samples ();
	// Starting from a fresh value clears the fields of the previous kind; a change from seconds to
	// samples would otherwise leave the old seconds behind.
	time = AnyTime ();
	switch (clock.mode ()) {
	case AudioClock::Timecode:
		time.type = AnyTime::Timecode;
		time.samples = samples;
		break;
	case AudioClock::BBT:
		/* the position that many samples in, kept as its samples */
		time.type = AnyTime::BBT;
		time.samples = samples;
		break;
	// Both clock modes are stored as seconds: 96000 samples at a rate of 48000 become 2.0. The
	// distinction is lost on the way back, as update_clock shows every Seconds value in the MinSec
	// mode.
	case AudioClock::MinSec:
	case AudioClock::Seconds:
		time.type = AnyTime::Seconds;
		time.seconds = (double) samples / (double) _session->sample_rate ();
		break;
	default:
		time.type = AnyTime::Samples;
		time.samples = samples;
		break;
	}
}

void
ExportFormatDialog::update_clock (AudioClock& clock, AnyTime const& time)
{
	// The fallback without a session reads the samples field, which does not hold the length of a
	// value stored in seconds. The callers here, load_state and set_session, reach this method
	// just when a session is set.
	const samplecnt_t n = _session ? _session->convert_to_samples (time) : time.samples;
	clock.set_duration (Temporal::timecnt_t (n), true);
	switch (time.type) {
	case AnyTime::Timecode:
		clock.set_mode (AudioClock::Timecode);
		break;
	case AnyTime::BBT:
		clock.set_mode (AudioClock::BBT);
		break;
	case AnyTime::Samples:
		clock.set_mode (AudioClock::Samples);
		break;
	case AnyTime::Seconds:
		clock.set_mode (AudioClock::MinSec);
		break;
	default:
		/* a musical length keeps the clock's mode */
		break;
	}
}

// The base class must take the session first, because the rate list, the clocks and the conversion
// quality all read _session. When the session goes away, nothing beyond the base class is updated
// and the widgets keep what they show.
void
ExportFormatDialog::set_session (Session* s)
{
	VelmorDialog::set_session (s);
	if (!s) {
		return;
	}
	_silence_start_clock->set_session (s);
	_silence_end_clock->set_session (s);
	/* the session's rate decides which rates the format takes */
	if (ExportFormatPtr f = _manager.get_selected_format ()) {
		fill_sample_rate_lists (f);
	}
	// The lengths were read from the profile when it was loaded, perhaps before there was a
	// session to convert them; now they can be shown.
	update_clock (*_silence_start_clock, _silence_head);
	update_clock (*_silence_end_clock, _silence_tail);
	// With no rate selected in the view, the session's nominal rate is chosen if the format's list
	// has it. The guard is down here, so selecting the row runs update_sample_rate_selection and
	// makes it the engine's choice too.
	if (_sample_rate_view.get_selection ()->count_selected_rows () == 0) {
		for (Gtk::TreeModel::Row row : _sample_rate_list->children ()) {
			ExportFormatManager::SampleRatePtr r = row[_sample_rate_cols.ptr];
			if ((samplecnt_t) r->rate == s->nominal_sample_rate ()) {
				_sample_rate_view.get_selection ()->select (row);
				break;
			}
		}
	}
	if (ExportFormatManager::SampleRatePtr r = _manager.get_selected_sample_rate ()) {
		// Runs even when the rate did not change, since whether a conversion is needed can be
		// decided only now that the session's rate is known.
		change_sample_rate_selection (true, ExportFormatManager::WeakSampleRatePtr (r));
	}
}

/* ---- buttons */

void
ExportFormatDialog::revert ()
{
	// load_state moves the list selections, and the raised guard keeps update_selection from
	// sending them to the engine halfway through. The guard's own use inside change_selection
	// nests within this one.
	++_update_guard;
	_format->set_state (*_original_state);
	load_state (_format);
	--_update_guard;
}

// The edits reached the manager one by one as they were made, so nothing is left to pass on and
// the dialog just closes its widgets.
void
ExportFormatDialog::end_dialog ()
{
	hide_all ();
}

/* ---- choices by name */

namespace {

// Selects the first entry whose name matches exactly, as the lists show it, and reports whether
// there was one; without a match nothing changes. It acts on the engine's entries, and the views
// follow through the signals.
template <typename L>
bool
choose (L const& list, std::string const& name)
{
	for (auto const& e : list) {
		if (e->name () == name) {
			e->set_selected (true);
			return true;
		}
	}
	return false;
}

} // namespace

// Searches the manager's formats and not the rows, so a format marked incompatible can be selected
// as well.
bool
ExportFormatDialog::select_format (std::string const& name)
{
	return choose (_manager.get_formats (), name);
}

// This also finds a rate that the current format does not support and that has no row. The result
// is then true although the view shows no selection.
bool
ExportFormatDialog::select_sample_rate (std::string const& name)
{
	return choose (_manager.get_sample_rates (), name);
}

bool
ExportFormatDialog::select_quality (std::string const& name)
{
	return choose (_manager.get_qualities (), name);
}

// Needs a selected format that has sample formats. With none selected, or one that has a codec
// quality instead, the cast gives null and the answer is false without a search.
// select_dither_type depends on the format in the same way.
bool
ExportFormatDialog::select_sample_format (std::string const& name)
{
	auto hsf = std::dynamic_pointer_cast<HasSampleFormat> (_manager.get_selected_format ());
	return hsf && choose (hsf->get_sample_formats (), name);
}

bool
ExportFormatDialog::select_dither_type (std::string const& name)
{
	auto hsf = std::dynamic_pointer_cast<HasSampleFormat> (_manager.get_selected_format ());
	return hsf && choose (hsf->get_dither_types (), name);
}

// Several compatibilities can be on at once, so unlike the other choices this one can also switch
// an entry off. The result tells that the name was found, not that its state changed.
bool
ExportFormatDialog::select_compatibility (std::string const& name, bool yn)
{
	for (auto const& c : _manager.get_compatibilities ()) {
		if (c->name () == name) {
			c->set_selected (yn);
			return true;
		}
	}
	return false;
}

// The names in list order, each with true when the row is not marked incompatible. Compatibility
// is read from the row's colour, so the result is what the view shows, not a new question to the
// engine.
std::vector<std::pair<std::string, bool>>
ExportFormatDialog::format_entries ()
{
	std::vector<std::pair<std::string, bool>> out;
	for (auto const& row : _format_list->children ()) {
		out.push_back (std::make_pair ((std::string) row[_format_cols.label], (std::string) row[_format_cols.color] != "red"));
	}
	return out;
}

// Meant for the views set up by entry_view, because it reads columns by number instead of through
// a column record. A view without a model, such as one whose list was not created yet, gives an
// empty result.
std::vector<std::pair<std::string, std::string>>
ExportFormatDialog::rows_of (Gtk::TreeView& view)
{
	std::vector<std::pair<std::string, std::string>> out;
	Glib::RefPtr<Gtk::TreeModel> m = view.get_model ();
	if (!m) {
		return out;
	}
	/* every entry list has its colour second and its label third */
	for (Gtk::TreeModel::iterator it = m->children ().begin (); it != m->children ().end (); ++it) {
		std::string label, color;
		it->get_value (2, label);
		it->get_value (1, color);
		out.push_back (std::make_pair (label, color));
	}
	return out;
}
