/* The format dialog and the format selector worked as a user works them:
 * every widget writes its option into the profile, Cancel gives the
 * profile back, the encoding pane follows the file format, incompatible
 * choices turn red, and the selector's edits, new formats and removals reach
 * the profile manager. */

#include <gtest/gtest.h>

#include <gtkmm/button.h>

#include "velmor/config/rc_configuration.h"
#include "velmor/export/export_format.h"
#include "velmor/export/export_handler.h"
#include "velmor/export/export_profile_manager.h"
#include "velmor/session/session.h"

#include "export/export_format_dialog.h"
#include "export/export_format_selector.h"
#include "shared_widgets/audio_clock.h"

#include "../common/program_fixture.h"
#include "../transport/transport_test_env.h"

using namespace VELMOR;
typedef ExportFormatBase EFB;

namespace {

Session* session () { return transport_test::session (); }

ExportFormatSpecPtr
wav24 ()
{
	ExportFormatSpecPtr f = session ()->get_export_handler ().element_factory ().add_format ();
	f->set_name ("wav 24");
	f->set_format_id (EFB::F_WAV);
	f->set_sample_format (EFB::SF_24);
	f->set_sample_rate (EFB::SR_Session);
	return f;
}

/* the label of a view's selected row ("" for none) */
std::string
selected_label (Gtk::TreeView& v)
{
	Gtk::TreeModel::iterator it = v.get_selection ()->get_selected ();
	if (!it) {
		return std::string ();
	}
	std::string label;
	it->get_value (2, label);
	return label;
}

/* chooses the row of a view with that label, as a click does */
bool
click_row (Gtk::TreeView& v, std::string const& label)
{
	Glib::RefPtr<Gtk::TreeModel> m = v.get_model ();
	for (Gtk::TreeModel::iterator it = m->children ().begin (); it != m->children ().end (); ++it) {
		std::string l;
		it->get_value (2, l);
		if (l == label) {
			v.get_selection ()->select (it);
			return true;
		}
	}
	return false;
}

std::string
colour_of (Gtk::TreeView& v, std::string const& label)
{
	for (auto const& r : ExportFormatDialog::rows_of (v)) {
		if (r.first == label) {
			return r.second;
		}
	}
	return std::string ();
}

} // namespace

TEST (ExportFormatDialogTest, EveryWidgetWritesItsOptionAndCancelGivesTheProfileBack)
{
	ExportFormatSpecPtr f = wav24 ();
	ExportFormatDialog d (f, false);
	d.set_session (session ());
	d.show ();
	EXPECT_EQ (d.get_title (), "Edit Export Format Profile");
	EXPECT_EQ (d.description_label ().get_text (), ": " + f->description (false));

	d.name_entry ().set_text ("master for streaming");
	d.normalize_button ().set_active (true);
	d.normalize_loudness_button ().set_active (true);
	/* loudness on: the loudness, ceiling and mode are in use, the peak target is not */
	EXPECT_TRUE (d.normalize_lufs_spin ().get_sensitive ());
	EXPECT_TRUE (d.tp_limiter_combo ().get_sensitive ());
	EXPECT_FALSE (d.normalize_dbfs_spin ().get_sensitive ());
	d.normalize_lufs_spin ().set_value (-16);
	d.normalize_dbtp_spin ().set_value (-2);
	d.tp_limiter_combo ().set_active (1);
	d.trim_start_button ().set_active (true);
	d.trim_end_button ().set_active (true);
	d.watermark_combo ().set_active (3);
	EXPECT_TRUE (d.noise_level_spin ().get_sensitive ());
	d.noise_level_spin ().set_value (-30.7);
	d.src_quality_combo ().set_active (3);
	d.cue_button ().set_active (true);
	d.toc_button ().set_active (true);
	d.chapters_button ().set_active (true);
	d.tag_button ().set_active (true);
	d.command_entry ().set_text ("/usr/bin/flac-check %f");
	ASSERT_TRUE (click_row (d.dither_view (), "Triangular"));

	EXPECT_EQ (f->name (), "master for streaming");
	EXPECT_TRUE (f->normalize () && f->normalize_loudness ());
	EXPECT_FLOAT_EQ (f->normalize_lufs (), -16.f);
	EXPECT_FLOAT_EQ (f->normalize_dbtp (), -2.f);
	EXPECT_FALSE (f->use_tp_limiter ()); /* "constrain to" */
	EXPECT_TRUE (f->trim_beginning () && f->trim_end ());
	/* "1 sec white noise every 2 mins" is two minutes, the level a whole number */
	EXPECT_EQ (f->demo_noise_duration (), 1000);
	EXPECT_EQ (f->demo_noise_interval (), 120000);
	EXPECT_EQ (f->demo_noise_level (), -30);
	/* the fourth row is "Linear", value 4 before value 3 */
	EXPECT_EQ (f->src_quality (), EFB::SRC_Linear);
	EXPECT_TRUE (f->with_cue () && f->with_toc () && f->with_mp4chaps ());
	EXPECT_TRUE (f->tag ());
	EXPECT_EQ (f->command (), "/usr/bin/flac-check %f");
	EXPECT_EQ (f->dither_type (), EFB::D_Tri);
	EXPECT_EQ (d.description_label ().get_text (), ": " + f->description (false));

	/* "No Watermark": nothing to set a level for */
	d.watermark_combo ().set_active (0);
	EXPECT_FALSE (d.noise_level_spin ().get_sensitive ());
	EXPECT_EQ (f->demo_noise_duration (), 0);

	d.cancel_button ().clicked ();
	EXPECT_EQ (f->name (), "wav 24");
	EXPECT_FALSE (f->normalize ());
	EXPECT_FALSE (f->trim_beginning ());
	EXPECT_FALSE (f->with_cue ());
	EXPECT_EQ (f->command (), "");
	EXPECT_EQ (f->dither_type (), EFB::D_None);
	/* and the widgets show it again */
	EXPECT_EQ (d.name_entry ().get_text (), "wav 24");
	EXPECT_FALSE (d.normalize_button ().get_active ());
	EXPECT_EQ (selected_label (d.sample_format_view ()), "24 bit");
}

TEST (ExportFormatDialogTest, EncodingPaneFollowsTheFileFormat)
{
	ExportFormatSpecPtr f = wav24 ();
	ExportFormatDialog d (f, true);
	d.set_session (session ());
	EXPECT_EQ (d.get_title (), "New Export Format Profile");
	EXPECT_EQ (d.encoding_title ().get_text (), "Linear encoding options");
	EXPECT_EQ (d.encoding_table ().get_children ().size (), 4u);
	EXPECT_EQ (selected_label (d.sample_format_view ()), "24 bit");
	if (d.select_format ("Ogg Vorbis")) {
		EXPECT_EQ (d.encoding_title ().get_text (), "Ogg Vorbis options");
		std::vector<Gtk::Widget*> kids = d.encoding_table ().get_children ();
		ASSERT_EQ (kids.size (), 1u);
		EXPECT_EQ (kids[0], &d.codec_quality_combo ());
		EXPECT_TRUE (d.codec_quality_combo ().get_active ());
		/* the encoder takes the session's rate */
		EXPECT_FALSE (colour_of (d.sample_rate_view (), "48 kHz").empty ());
	}
	ASSERT_TRUE (d.select_format ("FLAC"));
	EXPECT_EQ (d.encoding_title ().get_text (), "FLAC options");
	EXPECT_EQ (d.encoding_table ().get_children ().size (), 4u);
	ASSERT_TRUE (d.select_format ("WAV"));
	EXPECT_EQ (d.encoding_title ().get_text (), "Linear encoding options");
	/* float takes no dither: the engine says so, the dither rows turn red */
	ASSERT_TRUE (click_row (d.sample_format_view (), "float"));
	EXPECT_EQ (f->sample_format (), EFB::SF_Float);
	EXPECT_EQ (colour_of (d.dither_view (), "Triangular"), "red");
	ASSERT_TRUE (click_row (d.sample_format_view (), "16 bit"));
	EXPECT_EQ (colour_of (d.dither_view (), "Triangular"), "white");
}

/* A copy of "WAV 24 bit" made FLAC at 16 bit is called "FLAC 16 bit" in the
 * dialog and in the profile, not a WAV copy; the name typed in stays. */
TEST (ExportFormatDialogTest, ACopiedFormatTakesTheNameOfItsNewSettings)
{
	ExportFormatSpecPtr orig = wav24 ();
	orig->set_name ("WAV 24 bit");
	ExportFormatSpecPtr f (new VELMOR::ExportFormatSpecification (*orig, true));
	ExportFormatDialog d (f, true);
	d.set_session (session ());
	EXPECT_EQ (d.name_entry ().get_text (), "WAV 24 bit (copy)");
	ASSERT_TRUE (d.select_format ("FLAC"));
	ASSERT_TRUE (click_row (d.sample_format_view (), "16 bit"));
	EXPECT_EQ (d.name_entry ().get_text (), "FLAC 16 bit");
	EXPECT_EQ (f->name (), "FLAC 16 bit");
	d.name_entry ().set_text ("for the label");
	ASSERT_TRUE (d.select_format ("WAV"));
	EXPECT_EQ (d.name_entry ().get_text (), "for the label");
	EXPECT_EQ (f->name (), "for the label");
	EXPECT_EQ (orig->name (), "WAV 24 bit");
}

TEST (ExportFormatDialogTest, CompatibilitiesColourTheRatesAndResamplingIsOfferedOnlyWhenNeeded)
{
	ExportFormatSpecPtr f = wav24 ();
	ExportFormatDialog d (f, false);
	d.set_session (session ());
	ASSERT_EQ (session ()->sample_rate (), 48000);
	/* a CD is 44.1 kHz: the other rates turn red, and back white */
	ASSERT_TRUE (d.select_compatibility ("CD"));
	EXPECT_EQ (colour_of (d.sample_rate_view (), "44.1 kHz"), "white");
	EXPECT_EQ (colour_of (d.sample_rate_view (), "96 kHz"), "red");
	ASSERT_TRUE (d.select_compatibility ("CD", false));
	EXPECT_EQ (colour_of (d.sample_rate_view (), "96 kHz"), "white");
	/* a click on a compatibility's name leaves no highlighted row */
	d.compatibility_view ().get_selection ()->select (Gtk::TreePath ("0"));
	EXPECT_EQ (d.compatibility_view ().get_selection ()->count_selected_rows (), 0);

	struct Case {
		char const* rate;
		bool resample;
	};
	for (Case const& c : { Case { "44.1 kHz", true }, Case { "48 kHz", false }, Case { "96 kHz", true }, Case { "Session rate", false } }) {
		SCOPED_TRACE (c.rate);
		ASSERT_TRUE (click_row (d.sample_rate_view (), c.rate));
		EXPECT_EQ (d.src_quality_combo ().get_sensitive (), c.resample);
		EXPECT_EQ (selected_label (d.sample_rate_view ()), c.rate);
	}
	/* Save follows what the manager says of the profile */
	EXPECT_TRUE (d.save_button ().get_sensitive ());
}

TEST (ExportFormatDialogTest, SilenceIsKeptInTheClocksUnit)
{
	ExportFormatSpecPtr f = wav24 ();
	ExportFormatDialog d (f, false);
	d.set_session (session ());
	EXPECT_FALSE (d.silence_start_button ().get_active ());
	struct Case {
		AudioClock::Mode mode;
		AnyTime::Type type;
	};
	for (Case const& c : { Case { AudioClock::Samples, AnyTime::Samples }, Case { AudioClock::MinSec, AnyTime::Seconds }, Case { AudioClock::Seconds, AnyTime::Seconds }, Case { AudioClock::Timecode, AnyTime::Timecode }, Case { AudioClock::BBT, AnyTime::BBT } }) {
		SCOPED_TRACE ((int) c.mode);
		AudioClock& clock = d.silence_start_clock ();
		clock.set_mode (c.mode);
		clock.set_duration (Temporal::timecnt_t (24000), true);
		/* the box off: nothing is added, whatever the clock shows */
		d.silence_start_button ().set_active (false);
		clock.ValueChanged ();
		EXPECT_EQ (f->silence_beginning (), 0);
		d.silence_start_button ().set_active (true);
		EXPECT_EQ (f->silence_beginning_time ().type, c.type);
		EXPECT_EQ (f->silence_beginning (), 24000);
	}
	/* reopened, the dialog shows the silence and its unit */
	ExportFormatDialog again (f, false);
	again.set_session (session ());
	EXPECT_TRUE (again.silence_start_button ().get_active ());
	EXPECT_EQ (again.silence_start_clock ().mode (), AudioClock::BBT);
	EXPECT_EQ (again.silence_start_clock ().current_duration ().samples (), 24000);
}

TEST (ExportFormatSelectorTest, EditsNewFormatsAndRemovalsReachTheProfile)
{
	std::shared_ptr<ExportProfileManager> m (new ExportProfileManager (*session (), ExportProfileManager::RegularExport, "SelectorTestExport"));
	m->load_profile ();
	ExportProfileManager::FormatStatePtr st = m->get_formats ().front ();
	ExportFormatSelector sel;
	ZELT::ScopedConnection list_changed;
	m->FormatListChanged.connect_same_thread (list_changed, [&] () { sel.update_format_list (); });
	std::vector<std::string> events;
	sel.FormatEdited.connect ([&] (ExportFormatSpecPtr f) { events.push_back ("edited " + f->name ()); m->save_format_to_disk (f); });
	sel.FormatReverted.connect ([&] (ExportFormatSpecPtr f) { events.push_back ("reverted " + f->name ()); m->revert_format_profile (f); });
	sel.FormatRemoved.connect ([&] (ExportFormatSpecPtr f) { events.push_back ("removed " + f->name ()); m->remove_format_profile (f); });
	sel.NewFormat.connect ([&] (ExportFormatSpecPtr f) { return m->get_new_format (f); });
	sel.CriticalSelectionChanged.connect ([&] () { events.push_back ("changed"); });
	sel.set_state (st, session ());
	ASSERT_TRUE (st->format);
	const size_t before = m->format_list ()->size ();
	/* the rows are the formats' descriptions with their names */
	ASSERT_EQ (sel.labels ().size (), before);
	EXPECT_EQ (sel.labels ().front (), m->format_list ()->front ()->description (true));

	/* a new format, then Save: it is the page's format, described in its row */
	events.clear ();
	sel.edit (true, [] (ExportFormatDialog& d) {
		d.name_entry ().set_text ("new flac");
		EXPECT_TRUE (d.select_format ("FLAC"));
		EXPECT_TRUE (d.select_sample_format ("16 bit"));
		return (int) Gtk::RESPONSE_APPLY;
	});
	ASSERT_EQ (m->format_list ()->size (), before + 1);
	ASSERT_TRUE (st->format);
	EXPECT_EQ (st->format->name (), "new flac");
	EXPECT_EQ (st->format->format_id (), EFB::F_FLAC);
	EXPECT_NE (std::find (sel.labels ().begin (), sel.labels ().end (), st->format->description (true)), sel.labels ().end ());
	/* the edit is announced before the change of the choice */
	auto edited = std::find (events.begin (), events.end (), "edited new flac");
	ASSERT_NE (edited, events.end ());
	EXPECT_NE (std::find (edited, events.end (), "changed"), events.end ());

	/* an edit cancelled: reverted, the profile as saved */
	events.clear ();
	sel.edit (false, [] (ExportFormatDialog& d) {
		d.name_entry ().set_text ("never kept");
		return (int) Gtk::RESPONSE_CANCEL;
	});
	EXPECT_EQ (events.front (), "reverted never kept");
	EXPECT_EQ (st->format->name (), "new flac");

	/* a new format cancelled goes again, without a question */
	sel.QuestionRunner = [] (std::string const&) { ADD_FAILURE () << "asked"; return false; };
	sel.edit (true, [] (ExportFormatDialog&) { return (int) Gtk::RESPONSE_CANCEL; });
	EXPECT_EQ (m->format_list ()->size (), before + 1);

	/* Remove answered No changes nothing; Yes removes the chosen format */
	events.clear ();
	sel.QuestionRunner = [] (std::string const& q) { EXPECT_EQ (q, "Do you really want to remove the format?"); return false; };
	sel.remove_button ().clicked ();
	EXPECT_TRUE (events.empty ());
	ASSERT_TRUE (sel.select ("new flac"));
	sel.QuestionRunner = [] (std::string const&) { return true; };
	sel.remove_button ().clicked ();
	EXPECT_EQ (m->format_list ()->size (), before);
	EXPECT_TRUE (st->format);
	EXPECT_NE (st->format->name (), "new flac");
}

TEST (ExportFormatSelectorTest, AStateWithoutAFormatTakesTheConfiguredDefault)
{
	std::shared_ptr<ExportProfileManager> m (new ExportProfileManager (*session (), ExportProfileManager::RegularExport, "DefaultFormatTestExport"));
	m->load_profile ();
	/* two formats; the default is the one that sorts last */
	ExportFormatSpecPtr a = m->get_new_format (ExportFormatSpecPtr ());
	a->set_name ("aaa first");
	ExportFormatSpecPtr z = m->get_new_format (ExportFormatSpecPtr ());
	z->set_name ("zzz default");
	ExportProfileManager::FormatStatePtr st = m->get_formats ().front ();
	for (bool configured : { true, false }) {
		SCOPED_TRACE (configured ? "configured" : "none configured");
		Config->set_default_export_format (configured ? z->id ().to_s () : std::string ());
		st->format.reset ();
		ExportFormatSelector sel;
		sel.set_state (st, session ());
		ASSERT_TRUE (st->format);
		if (configured) {
			EXPECT_EQ (st->format, z);
		} else {
			/* the first row by label */
			EXPECT_EQ (sel.labels ().front (), st->format->description (true));
		}
	}
	Config->set_default_export_format ("");
	m->remove_format_profile (a);
	m->remove_format_profile (z);
}
