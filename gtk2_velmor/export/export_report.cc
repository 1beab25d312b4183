/*
 * Builds a dialog with one notebook page per analysis result: summary figures, waveforms,
 * spectrum, loudness plot and preset conformity, and can save each readable file's page as a PNG
 * next to it. Both constructors go through init, which fills the notebook and, when there is a
 * session with an auditioner, connects the playback signals. One page number ties together the
 * notebook tab, the file to hear and the widgets that show a playhead, so the three must be filled
 * in step. Playing starts from the current page; the session's signals then move the playheads,
 * switch the buttons and finally clear the auditioned page. While nothing is auditioned that page
 * is -1, which can't equal the current page.
 */
#include "export/export_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/stock.h>
#include <gtkmm/table.h>
#include <pangomm/layout.h>

#include "zelt/compose.h"
#include "zelt/file_utils.h"
#include "zelt/openuri.h"
#include "zelt/transmitter.h"

#include "velmor/export/export_status.h"
#include <cerrno>
#include <cstring>

#include "zelt/failed_constructor.h"
#include "zelt/properties.h"

#include "velmor/media/audiofilesource.h"
#include "velmor/media/audioregion.h"
#include "velmor/media/auditioner.h"
#include "velmor/media/region_factory.h"
#include "velmor/media/smf_source.h"
#include "velmor/media/source_factory.h"
#include "velmor/media/src_file_source.h"
#include "velmor/session/session.h"
#include "velmor/util/utils.h"
#include "temporal/timecode.h"

#include "event_loop/gui_loop.h"
#include "text/i18n.h"
#include "config/ui_config.h"
#include "utils/utils.h"
#include "export/cimg_area.h"
#include "export/cimg_playhead_area.h"
#include "export/cimg_wave_area.h"
#include "export/loudness_presets.h"
#include "export/velmor_graphs.h"
#include "shared_widgets/audio_clock.h"

using namespace VELMOR;

namespace {

// Converts a linear level to dB: 1.0 gives 0, 0.5 gives about -6.02. Levels under 1e-15, zero and
// negatives included, give minus infinity and never reach the logarithm.
float
db_of (float lin)
{
	return lin < 1e-15f ? -INFINITY : 20.f * log10f (lin);
}

/* fixed-point with `decimals`, as the standard stream prints it (inf included) */
std::string
fixed (float v, int decimals, bool sign = false)
{
	std::ostringstream s;
	s.setf (std::ios::fixed, std::ios::floatfield);
	if (sign) {
		// With showpos a gain of 2.5 prints as "+2.50" at two decimals, so boost and cut can be
		// told apart.
		s.setf (std::ios::showpos);
	}
	s.precision (decimals);
	s << v;
	return s.str ();
}

/* the list's figures, as short texts */
std::string
figure (float v, bool valid, char const* unit)
{
	// Values of -200 and below stand for "not measured" here, as do infinities and NaN; they
	// become a dash instead of a misleading number. A valid -23.04 with "LUFS" gives "-23.0 LUFS".
	if (!valid || v <= -200.f || !std::isfinite (v)) {
		return "-";
	}
	char buf[32];
	snprintf (buf, sizeof (buf), "%.1f %s", v, unit);
	return buf;
}

// Takes a linear peak, unlike figure, which takes a value already in its unit. Zero is a real
// measurement (silence), so it reads "-inf" rather than the dash that figure would make of an
// infinite value.
std::string
peak_figure (float lin, char const* unit)
{
	if (lin <= 0.f) {
		return std::string ("-inf ") + unit;
	}
	return figure (20.f * std::log10 (lin), true, unit);
}

Gtk::Label*
left_label (std::string const& t)
{
	Gtk::Label* l = Gtk::manage (new Gtk::Label (t));
	l->set_alignment (0, 0.5);
	return l;
}

Gtk::Label*
right_label (std::string const& t)
{
	Gtk::Label* l = Gtk::manage (new Gtk::Label (t));
	l->set_alignment (1, 0.5);
	return l;
}

// Returns the pixel width and stores the height in h. The layout keeps this font and text
// afterwards, and callers depend on that: they measure first and then draw the same layout. Any
// other measurement in between would change what is drawn.
int
text_size (Glib::RefPtr<Pango::Layout> const& l, Pango::FontDescription const& fd, std::string const& t, int& h)
{
	int w;
	l->set_font_description (fd);
	l->set_text (t);
	l->get_pixel_size (w, h);
	return w;
}

// Draws the text centred on xc with its top at y. The left edge is rounded to a whole pixel to
// keep the glyphs sharp: xc 88 and width 45 give 65.5, drawn at 66.
void
show_text (Cairo::RefPtr<Cairo::Context> const& cr, Glib::RefPtr<Pango::Layout> const& l, Pango::FontDescription const& fd, std::string const& t, double xc, double y)
{
	int h;
	int const w = text_size (l, fd, t, h);
	cr->move_to (rint (xc - w / 2.0), y);
	l->show_in_cairo_context (cr);
}

// Red from 0 dB up, orange above -1 dB, grey otherwise. A peak of -1.0 exactly is still grey, and
// so is minus infinity.
void
level_colour (Cairo::RefPtr<Cairo::Context> const& cr, float dbv)
{
	if (dbv >= 0.f) {
		cr->set_source_rgba (1, 0.1, 0.1, 1);
	} else if (dbv > -1.f) {
		cr->set_source_rgba (1, 0.7, 0, 1);
	} else {
		cr->set_source_rgba (0.7, 0.7, 0.7, 1);
	}
}

/* a mark in the mark font, or its plain stand-in where the font has no glyph for it */
std::string
mark_text (Glib::RefPtr<Pango::Layout> const& l, Pango::FontDescription const& fd, char const* want, char const* plain)
{
	// Pango counts the characters it has no glyph for, after font substitution, so one missing
	// glyph is enough to choose the plain text. The shared layout is left holding the wanted mark,
	// so callers must set their text again before drawing.
	l->set_font_description (fd);
	l->set_text (want);
	return pango_layout_get_unknown_glyphs_count (l->gobj ()) > 0 ? plain : want;
}

} // namespace

// Without a session and without file sections: nothing can be played, no sound file is opened for
// its details and no image is written.
ExportReport::ExportReport (std::string const& title, AnalysisResults const& results)
	: VelmorDialog (title, false, false)
	, _session_ptr (nullptr)
	, _stop_button (nullptr)
	, _play_button (nullptr)
	, _audition_page (-1)
	, _current_page (0)
{
	init (results, false);
}

ExportReport::ExportReport (Session* s, std::shared_ptr<ExportStatus> status)
	: VelmorDialog (_("Export Report/Analysis"), false, false)
	, _session_ptr (s)
	, _stop_button (nullptr)
	, _play_button (nullptr)
	, _audition_page (-1)
	, _current_page (0)
{
	// A null status gives an empty result map, so the dialog opens with no pages instead of
	// dereferencing null.
	init (status ? status->result_map : AnalysisResults (), true);
}

// Play and Stop are dialog buttons with the accept response, which ends Gtk::Dialog::run, so the
// loop starts it again until a response that really closes the dialog. The audition is cancelled
// after that, so that no sound outlives the dialog, and the result is the close response whichever
// way it was closed.
int
ExportReport::run ()
{
	int r;
	do {
		r = Gtk::Dialog::run ();
	} while (r != Gtk::RESPONSE_CLOSE && r != Gtk::RESPONSE_CANCEL && r != Gtk::RESPONSE_DELETE_EVENT && r != Gtk::RESPONSE_NONE);
	if (_session_ptr) {
		_session_ptr->cancel_audition ();
	}
	return Gtk::RESPONSE_CLOSE;
}

std::vector<std::vector<std::string>>
ExportReport::rows () const
{
	return _rows;
}

// Puts the image in the file's own folder with its suffix exchanged: "/mix/a.wav" gives
// "/mix/a.png". Files that differ in suffix only share one image name, which write_image then asks
// about.
std::string
ExportReport::image_path (std::string const& file)
{
	return Glib::build_filename (Glib::path_get_dirname (file), ZELT::basename_nosuffix (file) + ".png");
}

void
ExportReport::open_folder (std::string const& path)
{
	ZELT::open_folder (Glib::path_get_dirname (path));
}

// Applies to the waveforms of all pages, not just the page the button is on. set_dirty is needed
// since changing the flag alone does not ask for a redraw here.
void
ExportReport::on_logscale_toggled (Gtk::ToggleButton* b)
{
	for (CimgWaveArea* w : _waves) {
		w->logscale = b->get_active ();
		w->set_dirty ();
	}
}

void
ExportReport::on_rectivied_toggled (Gtk::ToggleButton* b)
{
	for (CimgWaveArea* w : _waves) {
		w->rectified = b->get_active ();
		w->set_dirty ();
	}
}

// Runs while _current_page still holds the page being left. If that page is the auditioned one its
// playheads are cleared, because audition_progress stops updating a page that isn't in front. The
// audition itself goes on, and the playheads come back with the next progress signal after
// returning.
void
ExportReport::on_switch_page (GtkNotebookPage*, guint page_num)
{
	if (_audition_page == _current_page) {
		for (CimgPlayheadArea* a : _timeline[_audition_page]) {
			a->set_playhead (-1);
		}
	}
	_current_page = (int) page_num;
}

void
ExportReport::write_image (Cairo::RefPtr<Cairo::ImageSurface> img, std::string const& file)
{
	std::string const png = image_path (file);
	/* an image of that name is the user's: replaced only when asked */
	if (Glib::file_test (png, Glib::FILE_TEST_EXISTS)
	    && !VELMOR_UI_UTILS::overwrite_file_dialog (*this, _("Export Analysis Image"),
	                                                ZELT::string_compose (_("The analysis image \"%1\" exists already. Replace it?"), png))) {
		return;
	}
	ZELT::info << ZELT::string_compose (_("Writing Export Analysis Image: %1."), png) << endmsg;
	img->write_to_png (png);
	// Reached only after writing, so an image the user refused to replace isn't listed.
	_images.push_back (png);
}

// Each non-null result becomes one page, in map order. All measuring comes first, because the
// images, the table and the saved picture share the same margins and line heights. with_file asks
// for the file details, the image and the audition buttons; without it, length, channels and rate
// stay 0, which also leaves out the time axis and the loudness plot.
void
ExportReport::init (AnalysisResults const& ar, bool with_file)
{
	set_resizable (false);
	_pages.set_scrollable ();

	UIConfiguration& uic = UIConfiguration::instance ();
	Pango::FontDescription const small = uic.get_small_font ();
	Pango::FontDescription const mono = uic.get_small_monospace_font ();
	Pango::FontDescription const large = VELMOR_UI_UTILS::sanitized_font (uic.get_large_font_name ());
	Pango::FontDescription const smaller = uic.get_smaller_font ();
	Pango::FontDescription mark_font = VELMOR_UI_UTILS::velmor_font (uic.get_large_font_name ());
	Glib::RefPtr<Pango::Context> pango = get_pango_context ();

	// Counts the pages really made, not the map entries. Null results are skipped before the
	// increment at the loop's end, so the number matches the notebook's index, and _files and
	// _timeline can be looked up with it.
	int page = 0;
	for (auto const& entry : ar) {
		/* a file that cannot be read takes only its own page's file section away */
		bool file_section = with_file;
		std::string const& path = entry.first;
		ExportAnalysisPtr const p = entry.second;
		if (!p) {
			continue;
		}
		// One row of seven texts per page, in page order. The loudness figures turn into dashes
		// together when loudness_valid is false; the true peak has its own validity flag.
		_rows.push_back ({ path, figure (p->integrated_loudness, p->loudness_valid, "LUFS"), figure (p->loudness_range_lu, p->loudness_valid, "LU"),
		                   figure (p->max_momentary, p->loudness_valid, "LUFS"), figure (p->max_short_term, p->loudness_valid, "LUFS"),
		                   peak_figure (p->peak_level, "dBFS"), p->true_peak_valid ? peak_figure (p->true_peak_level, "dBFS") : std::string ("-") });

		Gtk::VBox* vb = Gtk::manage (new Gtk::VBox (false, 4));
		vb->set_border_width (4);
		Gtk::Table* ft = Gtk::manage (new Gtk::Table (4, 4));
		ft->set_spacings (4);
		Gtk::Table* gt = Gtk::manage (new Gtk::Table (3, 2));
		gt->set_spacings (4);
		vb->pack_start (*ft, false, false, 2);
		vb->pack_start (*gt, false, false, 2);

		int64_t length = 0, start = 0;
		uint32_t channels = 0;
		double rate = 0;
		std::string format;
		if (file_section) {
			ft->attach (*right_label (_("File:")), 0, 1, 0, 1);
			Gtk::Label* pl = left_label (path);
			pl->set_ellipsize (Pango::ELLIPSIZE_START);
			pl->set_width_chars (48);
			pl->set_max_width_chars (48);
			ft->attach (*pl, 1, 3, 0, 1, Gtk::FILL, Gtk::SHRINK);
			Gtk::Button* of = Gtk::manage (new Gtk::Button (_("Open Folder")));
			// The path is bound by value, so the button keeps working after the results this loop
			// walks are gone.
			of->signal_clicked ().connect (sigc::bind (sigc::mem_fun (*this, &ExportReport::open_folder), path));
			ft->attach (*of, 3, 4, 0, 2, Gtk::FILL, Gtk::SHRINK);

			SoundFileInfo info;
			std::string error;
			if (AudioFileSource::get_soundfile_info (path, info, error)) {
				format = info.format_name;
				// A format name can span lines; it is flattened to fit the one-line label and the
				// header of the saved image.
				std::replace (format.begin (), format.end (), '\n', ' ');
				channels = info.channels;
				rate = info.samplerate;
				// Entered only for a file that could be read. play_audition finds nothing for the
				// other pages and does nothing there.
				_files[page] = ReportAuditionInfo { path, channels };
				length = info.length;
				start = info.timecode;
				/* the file's length in session samples; without a session in its own */
				double const q = _session_ptr ? _session_ptr->nominal_sample_rate () / std::max (1.0, rate) : 1.0;
				Gtk::Label* fl = left_label (format);
				fl->set_ellipsize (Pango::ELLIPSIZE_START);
				fl->set_width_chars (48);
				fl->set_max_width_chars (48);
				ft->attach (*right_label (_("Format:")), 0, 1, 1, 2);
				ft->attach (*fl, 1, 3, 1, 2, Gtk::FILL, Gtk::SHRINK);
				ft->attach (*right_label (_("Channels:")), 0, 1, 2, 3);
				ft->attach (*left_label (ZELT::string_compose ("%1", channels)), 1, 2, 2, 3);
				std::ostringstream rs;
				rs << rate;
				ft->attach (*right_label (_("Sample Rate:")), 0, 1, 3, 4);
				ft->attach (*left_label (ZELT::string_compose (_("%1 Hz"), rs.str ())), 1, 2, 3, 4);
				AudioClock* len = Gtk::manage (new AudioClock ("sfboxLengthClock", true, "", false, false, true, false, false));
				len->set_session (_session_ptr);
				len->set_mode (AudioClock::MinSec);
				// Adding 0.5 before the cast rounds to the nearest sample. In a 48000 Hz session,
				// 44100 samples of a 44100 Hz file become 48000, which the clock shows as one
				// second.
				len->set_duration (Temporal::timecnt_t (Temporal::timepos_t ((samplepos_t) (q * length + 0.5))), true);
				AudioClock* tc = Gtk::manage (new AudioClock ("sfboxTimecodeClock", true, "", false, false, false, false, false));
				tc->set_session (_session_ptr);
				tc->set_mode (AudioClock::Timecode);
				tc->set (Temporal::timepos_t ((samplepos_t) (q * start + 0.5)), true);
				ft->attach (*right_label (_("Duration:")), 2, 3, 2, 3);
				ft->attach (*len, 3, 4, 2, 3);
				ft->attach (*right_label (_("Timecode:")), 2, 3, 3, 4);
				ft->attach (*tc, 3, 4, 3, 4);
			} else {
				if (!error.empty ()) {
					ft->attach (*right_label (_("Error:")), 0, 1, 1, 2);
					ft->attach (*left_label (error), 1, 4, 1, 2, Gtk::FILL, Gtk::SHRINK);
				}
				/* no analysis image for a file that cannot be read, whether or not the reader said why */
				file_section = false;
			}
		}

		/* the figures, formatted first so that the measured texts are the shown ones */
		int const n = (int) p->column_count;
		float const P = db_of (p->peak_level);
		float const T = db_of (p->true_peak_level);
		float const G = db_of (p->normalisation_gain);
		std::string const tx_peak = ZELT::string_compose (_("%1 dBFS"), fixed (P, 1));
		std::string const tx_tp = ZELT::string_compose (_("%1 dBTP"), fixed (T, 1));
		std::string const tx_gain = ZELT::string_compose (_("%1 dB"), fixed (G, 2, true));
		std::string const tx_int = ZELT::string_compose (_("%1 LUFS"), fixed (p->integrated_loudness, 1));
		std::string const tx_range = ZELT::string_compose (_("%1 LU"), fixed (p->loudness_range_lu, 1));
		std::string const tx_sm = ZELT::string_compose (_("%1/%2 LUFS"), fixed (p->max_short_term, 1), fixed (p->max_momentary, 1));

		Glib::RefPtr<Pango::Layout> layout = Pango::Layout::create (pango);
		int h888;
		// Width and height of the widest scale label. They set the room for the scales at the
		// sides, so the images below must use the same monospace font.
		int const w888 = text_size (layout, mono, "-888", h888);
		int wmax = 0, hl1 = 0, hv1 = 0, hl2 = 0, hv2 = 0, hl3 = 0, hv3 = 0;
		// Measures a text, widening wmax over all texts and raising the given row's height. The
		// two summary images share these row heights, so each row takes the tallest text of either
		// image and their lines stay level.
		auto take = [&] (Pango::FontDescription const& fd, std::string const& t, int& line) {
			int h;
			wmax = std::max (wmax, text_size (layout, fd, t, h));
			line = std::max (line, h);
		};
		take (small, _("(too short integration time)"), hl1);
		take (small, _("Peak:"), hl1);
		take (small, _("Integrated Loudness:"), hl1);
		take (mono, "-888", hl1);
		take (large, tx_peak, hv1);
		take (large, tx_int, hv1);
		take (small, _("True Peak:"), hl2);
		take (small, _("Loudness Range:"), hl2);
		take (large, tx_tp, hv2);
		take (large, tx_range, hv2);
		take (small, _("Normalization Gain:"), hl3);
		take (small, _("Max Short/Momentary:"), hl3);
		take (mono, "+888.88 dB", hv3);
		take (small, tx_sm, hv3);

		// Five rows have a quarter of their height as spacing below them; the last has none. S is
		// at least 88, and the images are 12 higher than S.
		int const K = (int) (1.25 * (hl1 + hv1 + hl2 + hv2 + hl3) + hv3);
		int const S = std::max (88, K);
		int const Hs = S + 12;
		int ht;
		int const wtime = std::max (text_size (layout, small, _("Time"), ht), text_size (layout, mono, "100", ht)) + 8;
		// M is the left margin shared by waveforms, axis, spectrum and plot, so that their time
		// columns line up. The first term makes the summary images wide enough for the widest text
		// plus 8: with n 800, w888 30 and wmax 150 it is 24, and Ws becomes 158. The other terms
		// leave room for the axis and scale labels.
		int M = std::max (std::max (2 * wmax - (n + w888) + 554, wtime), w888 + h888 + 15);
		// Rounds up to a multiple of 4: 57 gives 60.
		M = (M + 3) & ~3;
		// The page is n + w888 + 10 + M wide. Taking off the 540 of the histogram and two gaps of
		// 4 leaves the room for the two summary images, halved. With n 800, w888 30 and M 60 that
		// is 352 / 2 = 176.
		int const Ws = std::max (1, (n + w888 + 10 + M - 548) / 2);
		int const xc = Ws / 2;
		int const C = (int) p->channel_count;
		// Half the height of one waveform; the layout below counts 2 * h + 4 for each. More
		// channels get less height: with hl1 15, one channel is capped at 100 and two get 60 each.
		// No channels gives 0 and avoids the division.
		int const h = C > 0 ? std::min (100, 8 * hl1 / C) : 0;
		// Number of cells in the first spectrum column, or 0 when there are no columns, since
		// front on an empty vector is undefined.
		int const R = p->spectrum_cells.empty () ? 0 : (int) p->spectrum_cells.front ().size ();

		/* the two summary images */
		int const y0 = (int) ((Hs - K) / 2);
		int const y1 = (int) (y0 + 1.25 * hl1);
		int const y2 = (int) (y1 + 1.25 * hv1);
		int const y3 = (int) (y2 + 1.25 * hl2);
		int const y4 = (int) (y3 + 1.25 * hv2);
		int const y5 = (int) (y4 + 1.25 * hl3);
		auto grey = [] (Cairo::RefPtr<Cairo::Context> const& cr) { cr->set_source_rgba (0.7, 0.7, 0.7, 1); };

		Cairo::RefPtr<Cairo::ImageSurface> peak_img = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, Ws, Hs);
		{
			Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (peak_img);
			cr->set_source_rgba (0, 0, 0, 1);
			cr->paint ();
			grey (cr);
			show_text (cr, layout, small, _("Peak:"), xc, y0);
			level_colour (cr, P);
			show_text (cr, layout, large, tx_peak, xc, y1);
			if (p->true_peak_valid) {
				grey (cr);
				show_text (cr, layout, small, _("True Peak:"), xc, y2);
				level_colour (cr, T);
				show_text (cr, layout, large, tx_tp, xc, y3);
			}
			if (p->normalised) {
				grey (cr);
				show_text (cr, layout, small, _("Normalization Gain:"), xc, y4);
				// The linear gain decides between cut, unchanged and boost; the dB value then
				// grades the boost. A gain of 2 (about 6 dB) is green, 5 (about 14 dB) orange and
				// 10 (20 dB) red. Any cut is orange, however small.
				if (p->normalisation_gain < 1.f) {
					cr->set_source_rgba (1, 0.7, 0.1, 1);
				} else if (p->normalisation_gain == 1.f) {
					grey (cr);
				} else if (fabsf (G) < 12.f) {
					cr->set_source_rgba (0.1, 1, 0.1, 1);
				} else if (fabsf (G) < 18.f) {
					cr->set_source_rgba (1, 0.7, 0.1, 1);
				} else {
					cr->set_source_rgba (1, 0.1, 0.1, 1);
				}
				show_text (cr, layout, mono, tx_gain, xc, y5);
			}
			peak_img->flush ();
		}
		Cairo::RefPtr<Cairo::ImageSurface> loud_img = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, Ws, Hs);
		{
			Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (loud_img);
			cr->set_source_rgba (0, 0, 0, 1);
			cr->paint ();
			grey (cr);
			if (!p->loudness_valid) {
				// The layout serves the whole page, so the centring for these two lines is put
				// back to left once they are drawn.
				layout->set_alignment (Pango::ALIGN_CENTER);
				int lh;
				int const lw = text_size (layout, large, _("Not\nAvailable"), lh);
				cr->move_to (rint (xc - lw / 2.0), rint ((Hs - lh) / 2.0));
				layout->show_in_cairo_context (cr);
				layout->set_alignment (Pango::ALIGN_LEFT);
			} else if (p->integrated_loudness == -200.f && p->loudness_range_lu == 0.f) {
				show_text (cr, layout, small, _("Integrated Loudness:"), xc, y0);
				show_text (cr, layout, small, _("Not available"), xc, y1);
				show_text (cr, layout, small, _("(too short integration time)"), xc, y2);
				if (p->max_short_term > -200.f && p->max_momentary > -200.f) {
					show_text (cr, layout, small, _("Max Short/Momentary:"), xc, y4);
					show_text (cr, layout, small, tx_sm, xc, y5);
				}
			} else {
				show_text (cr, layout, small, _("Integrated Loudness:"), xc, y0);
				show_text (cr, layout, large, tx_int, xc, y1);
				show_text (cr, layout, small, _("Loudness Range:"), xc, y2);
				show_text (cr, layout, large, tx_range, xc, y3);
				show_text (cr, layout, small, _("Max Short/Momentary:"), xc, y4);
				show_text (cr, layout, small, tx_sm, xc, y5);
			}
			loud_img->flush ();
		}
		Cairo::RefPtr<Cairo::ImageSurface> hist_img = VelmorGraphs::loudness_histogram (pango, p, Hs, 540);
		Gtk::HBox* top = Gtk::manage (new Gtk::HBox (false, 4));
		top->pack_start (*Gtk::manage (new CimgArea (peak_img)), false, false);
		top->pack_start (*Gtk::manage (new CimgArea (hist_img)), false, false);
		top->pack_start (*Gtk::manage (new CimgArea (loud_img)), false, false);
		gt->attach (*top, 0, 2, 0, 1, Gtk::SHRINK, Gtk::SHRINK);

		// Taking the reference also creates the page's entry. Each widget added to this list gets
		// the playhead and the seek signal for this page.
		std::list<CimgPlayheadArea*>& playheads = _timeline[page];
		// Row 0 holds the summary images. Each part that is really added takes the next row, so
		// parts left out leave no gap.
		int row = 1;

		/* the waveforms, with the view toggles beside them */
		std::vector<Cairo::RefPtr<Cairo::ImageSurface>> linear_waves;
		if (C > 0) {
			Gtk::VBox* toggles = Gtk::manage (new Gtk::VBox ());
			Gtk::ToggleButton* lg = Gtk::manage (new Gtk::ToggleButton (S_("Logscale|Lg")));
			Gtk::ToggleButton* rf = Gtk::manage (new Gtk::ToggleButton (S_("Rectified|Rf")));
			lg->set_tooltip_text (_("Logscale"));
			rf->set_tooltip_text (_("Rectified"));
			toggles->pack_start (*lg, false, false, 5);
			toggles->pack_end (*rf, false, false, 5);
			lg->signal_toggled ().connect (sigc::bind (sigc::mem_fun (*this, &ExportReport::on_logscale_toggled), lg));
			rf->signal_toggled ().connect (sigc::bind (sigc::mem_fun (*this, &ExportReport::on_rectivied_toggled), rf));
			toggles->show_all ();
			gt->attach (*toggles, 1, 2, 1, 1 + C, Gtk::SHRINK, Gtk::SHRINK);
			_log_buttons.push_back (lg);
			_rect_buttons.push_back (rf);
			// Setting the buttons runs the toggle handlers, which reach only waveforms made so
			// far. This page's waveforms don't exist yet, so they get the same settings directly
			// when they are made below.
			rf->set_active ((int) uic.get_waveform_shape () == 1);
			lg->set_active ((int) uic.get_waveform_scale () == 1);
			for (int c = 0; c < C; ++c) {
				Cairo::RefPtr<Cairo::ImageSurface> v[4];
				// The four combinations of the two view flags, all drawn in advance so that a
				// toggle just picks another image. The order must match the constructor arguments
				// of CimgWaveArea.
				bool const views[4][2] = { { false, false }, { true, false }, { false, true }, { true, true } };
				for (int k = 0; k < 4; ++k) {
					v[k] = VelmorGraphs::draw_waveform (pango, p, c, h, M, views[k][0], views[k][1]);
				}
				// The saved image takes the view with both flags off, whatever the buttons say.
				linear_waves.push_back (v[0]);
				CimgWaveArea* wa = Gtk::manage (new CimgWaveArea (v[0], v[1], v[2], v[3], M, n));
				wa->logscale = (int) uic.get_waveform_scale () == 1;
				wa->rectified = (int) uic.get_waveform_shape () == 1;
				_waves.push_back (wa);
				playheads.push_back (wa);
				gt->attach (*wa, 0, 1, row, row + 1, Gtk::SHRINK, Gtk::SHRINK);
				++row;
			}
		}

		Cairo::RefPtr<Cairo::ImageSurface> axis_img;
		// Fails when no file was read, leaving axis_img null, which the height estimate and the
		// saved image test for. The rate of at least 1 also keeps the cast to a whole number from
		// giving 0.
		if (length >= 1 && channels != 0 && rate >= 1) {
			axis_img = VelmorGraphs::time_axis (pango, n, M, start, length, (int64_t) rate);
			CimgPlayheadArea* ta = Gtk::manage (new CimgPlayheadArea (axis_img, true, M, n));
			playheads.push_back (ta);
			gt->attach (*ta, 0, 1, row, row + 1, Gtk::SHRINK, Gtk::SHRINK);
			++row;
		}

		Cairo::RefPtr<Cairo::ImageSurface> spec_img = VelmorGraphs::draw_spectrum (pango, p, R, M);
		Cairo::RefPtr<Cairo::ImageSurface> legend_img = VelmorGraphs::spectrum_legend (pango, R, w888 + 10);
		{
			// The playhead's range is the image without its left margin M, the same offset as in
			// the waveforms.
			CimgPlayheadArea* sa = Gtk::manage (new CimgPlayheadArea (spec_img, false, M, spec_img->get_width () - M));
			playheads.push_back (sa);
			gt->attach (*sa, 0, 1, row, row + 1, Gtk::SHRINK, Gtk::SHRINK);
			gt->attach (*Gtk::manage (new CimgArea (legend_img)), 1, 2, row, row + 1, Gtk::SHRINK, Gtk::SHRINK);
			++row;
		}

		/* what fits on the screen */
		int const screen_height = get_screen () ? get_screen ()->get_height () : -1;
		// Screen height less an allowance for the rest of the dialog: 1080 with hl3 15 gives 952.
		// Without a screen the height is -1 and the budget negative, which the tests below take as
		// "no limit".
		int const budget = (int) (screen_height - 4.5 * hl3 - 60);
		// Sums the heights of the parts already on the page, with 4 for each gap. It must follow
		// what was attached, since the optional parts are shown only if they still fit below the
		// budget.
		int estimate = S + (int) (5.2 * hl3 + 16) + 16 + C * (2 * h + 4) + (axis_img ? axis_img->get_height () + 4 : 0) + spec_img->get_height () + 4;

		Cairo::RefPtr<Cairo::ImageSurface> plot_img;
		if (p->loudness_valid && p->true_peak_valid && p->curves_valid && rate >= 1) {
			// Drawn before testing whether it fits, because the saved image includes the plot even
			// when the dialog has no room for it.
			plot_img = VelmorGraphs::plot_loudness (pango, p, 180, M, (int64_t) rate);
			if (budget < 0 || estimate + plot_img->get_height () < budget) {
				CimgPlayheadArea* la = Gtk::manage (new CimgPlayheadArea (plot_img, false, M, plot_img->get_width () - M));
				playheads.push_back (la);
				gt->attach (*la, 0, 1, row, row + 1, Gtk::SHRINK, Gtk::SHRINK);
				++row;
				estimate += plot_img->get_height () + 4;
			}
		}

		/* conformity with the presets that are reported */
		Cairo::RefPtr<Cairo::ImageSurface> conf_img;
		// The limit of -180 keeps out the -200 that stands for "no integrated loudness", which
		// would otherwise count as too quiet for the presets. n must be above 0, as it is the
		// width shared out to the columns.
		if (p->loudness_valid && p->true_peak_valid && p->integrated_loudness > -180.f && n > 0) {
			ALoudnessPresets const all (false);
			// Holds pointers to the presets in `all`, so it must not outlive that object; both end
			// with this block.
			std::vector<ALoudnessPreset const*> reported;
			for (ALoudnessPreset const& pr : all) {
				if (pr.report) {
					reported.push_back (&pr);
				}
			}
			int lh = 0, mh = 0, lw = 10, mw = 10;
			for (ALoudnessPreset const* pr : reported) {
				lw = std::max (lw, text_size (layout, small, pr->label, lh));
			}
			// Each mark is replaced on its own, so a font that lacks one glyph still shows the
			// others. The widest of the marks really used then sets the column width.
			std::string const too_loud = mark_text (layout, mark_font, "\u274c", "\u2717");
			std::string const too_quiet = mark_text (layout, mark_font, "\U0001f509", "\u2193");
			std::string const conforms = mark_text (layout, mark_font, "\u2714", "+");
			for (std::string const& m : { too_loud, too_quiet, conforms }) {
				mw = std::max (mw, text_size (layout, mark_font, m, mh));
			}
			int const cw = (int) (1.5 * mw + lw);
			/* no column fits: no table (never a division by nothing) */
			int const k = cw > 0 ? std::min (5, n / std::max (1, std::min (cw, n))) : 0;
			if (k > 0 && !reported.empty ()) {
				// Widest label of each column, filled with the same i % k as the drawing below, so
				// that the marks in a column stand under each other.
				std::vector<int> wc (k, 0);
				for (size_t i = 0; i < reported.size (); ++i) {
					int th;
					wc[i % k] = std::max (wc[i % k], text_size (layout, small, reported[i]->label, th));
				}
				// Rounds up: 12 presets in 5 columns need 3 rows. With hl1 15 the height is then
				// (3.9 + 0.65) * 15, cut to 68.
				int const rows = (int) ((reported.size () + k - 1) / k);
				int const height = std::max (1, (int) ((1.3 * rows + 0.65) * hl1));
				conf_img = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, M + n, height);
				Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (conf_img);
				cr->set_source_rgba (0, 0, 0, 1);
				cr->paint ();
				// The source operator replaces pixels, alpha included, so the margin becomes
				// transparent and shows the background. With the usual operator, painting with
				// alpha 0 would change nothing, so the black would stay. It is switched back
				// before any text is drawn.
				cr->set_operator (Cairo::OPERATOR_SOURCE);
				cr->set_source_rgba (0, 0, 0, 0);
				cr->rectangle (0, 0, M - 1, height);
				cr->fill ();
				cr->set_operator (Cairo::OPERATOR_OVER);
				layout->set_alignment (Pango::ALIGN_RIGHT);
				int th;
				int const tw = text_size (layout, smaller, _("Conformity\nAnalysis"), th);
				cr->set_source_rgba (0.9, 0.9, 0.9, 1);
				cr->move_to (M - tw - 6, rint ((height - th) / 2.0));
				layout->show_in_cairo_context (cr);
				layout->set_alignment (Pango::ALIGN_LEFT);
				// Rounded to tenths like the figures on the page, so that a verdict agrees with
				// what is shown: -22.96 reads -23.0 and doesn't exceed a limit of -23. A peak of
				// minus infinity stays so and passes the peak limits.
				float const Lr = rintf (10.f * p->integrated_loudness) * 0.1f;
				float const Pr = rintf (10.f * P) * 0.1f;
				float const Tr = rintf (10.f * T) * 0.1f;
				int y = hl1 / 2;
				for (size_t i = 0; i < reported.size (); ++i) {
					ALoudnessPreset const& pr = *reported[i];
					int const c = (int) (i % k);
					// The columns share n - 20, starting 10 in from the margin: with n 800 and k
					// 5, column 2 starts at M + 322.
					double const x = M + (int) (c * (n - 20) / k) + 10;
					int lh2;
					text_size (layout, small, pr.label, lh2);
					cr->set_source_rgba (0.9, 0.9, 0.9, 1);
					cr->move_to (x, y);
					layout->show_in_cairo_context (cr);
					std::string mark;
					// Being over a limit is tested first, so a quiet file whose peak is too high
					// is marked too loud, not too quiet. Peak limits count only where the preset
					// enables them. Loudness equal to lufs_min or lufs_max conforms.
					if (pr.lufs_max < Lr || (pr.enabled[0] && Pr > pr.level[0]) || (pr.enabled[1] && Tr > pr.level[1])) {
						mark = too_loud;
						cr->set_source_rgba (1, 0, 0, 1);
					} else if (Lr < pr.lufs_min) {
						mark = too_quiet;
						cr->set_source_rgba (0.6, 0.7, 0, 1);
					} else {
						mark = conforms;
						cr->set_source_rgba (0.1, 1, 0.1, 1);
					}
					int mh2;
					text_size (layout, mark_font, mark, mh2);
					// Lined up behind the column's widest label and centred on this label's
					// height, since the mark font is of another size.
					cr->move_to (x + wc[c] + 4, y - (mh2 - lh2) / 2.0);
					layout->show_in_cairo_context (cr);
					// The next line starts only after the last column; the 1.3 is the same line
					// spacing as in the height above.
					if (c == k - 1) {
						y = (int) (y + 1.3 * hl1);
					}
				}
				conf_img->flush ();
				if (budget < 0 || estimate + conf_img->get_height () < budget) {
					gt->attach (*Gtk::manage (new CimgArea (conf_img)), 0, 1, row, row + 1, Gtk::SHRINK, Gtk::SHRINK);
					++row;
				}
			}
		}

		for (CimgPlayheadArea* a : playheads) {
			// The page number is bound as the first argument, so audition_seek can tell which page
			// was clicked while the widget passes just the fraction.
			a->seek_signal.connect (sigc::bind<0> (sigc::mem_fun (*this, &ExportReport::audition_seek), page));
		}

		/* the tab */
		Gtk::HBox* tab = Gtk::manage (new Gtk::HBox ());
		Gtk::Image* icon = Gtk::manage (new Gtk::Image (Gtk::Stock::MEDIA_PLAY, Gtk::ICON_SIZE_MENU));
		Gtk::Label* tl = Gtk::manage (new Gtk::Label (Glib::path_get_basename (path)));
		// The icon must be packed first, because tab_child takes the first child of the tab as the
		// icon.
		tab->pack_start (*icon, true, true);
		tab->pack_start (*tl, true, true);
		tl->show ();
		tab->show ();
		icon->hide ();
		_pages.append_page (*vb, *tab);

		/* the page as one picture beside its file */
		if (file_section && uic.get_save_export_analysis_image ()) {
			int header = 0;
			int lhh = 0;
			// The same test as for the axis, so header is non-zero exactly when axis_img exists.
			// It covers three text lines and the axis, and is 0 when neither is drawn.
			if (length >= 1 && channels != 0 && rate >= 1) {
				int th;
				text_size (layout, small, "0|A8", th);
				lhh = (int) (1.5 * th);
				text_size (layout, mono, "00:00:00.0", th);
				header = (int) (1.75 * th) + 3 * lhh + 8;
			}
			int const W = n + w888 + M + 14;
			// The total of the steps y takes below, so a change to either must be made in both.
			// The 184 is the plot's height of 180 and a gap of 4.
			float hh = (S + 16) + C * (2 * h + 4) + header + R + 4;
			if (plot_img) {
				hh += 184;
			}
			if (conf_img) {
				hh += 4 * hl1 + 4;
			}
			Cairo::RefPtr<Cairo::ImageSurface> img = Cairo::ImageSurface::create (Cairo::FORMAT_RGB24, std::max (1, W), std::max (1, (int) hh));
			Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (img);
			cr->set_source_rgb (0.2, 0.2, 0.2);
			cr->paint ();
			int y = 0;
			if (header) {
				layout->set_font_description (small);
				cr->set_source_rgb (0.7, 0.7, 0.7);
				int const x2 = M + (int) (2 * W / 3);
				// One list of label and value pairs per image that has a header; `pair` adds to
				// the last list as it draws.
				_image_headers.emplace_back ();
				// Draws the label, then the value 2 pixels after it. The label must be drawn
				// before the value is measured, as both use the one layout.
				auto pair = [&] (std::string const& a, std::string const& b, int x, int yy) {
					_image_headers.back ().emplace_back (a, b);
					int th;
					int const aw = text_size (layout, small, a, th);
					cr->move_to (x, yy);
					layout->show_in_cairo_context (cr);
					text_size (layout, small, b, th);
					cr->move_to (x + aw + 2, yy);
					layout->show_in_cairo_context (cr);
				};
				std::string name = Glib::path_get_basename (path);
				std::string const sha = compute_sha1_of_file (path);
				// An empty checksum is left out of the name instead of being shown as empty
				// brackets.
				if (!sha.empty ()) {
					name += " (sha1: " + sha + ")";
				}
				pair (_("File:"), name, M, 4);
				pair (_("Channels:"), ZELT::string_compose ("%1", channels), x2, 4);
				pair (_("Format:"), format, M, lhh + 4);
				pair (_("Sample Rate:"), ZELT::string_compose (_("%1 Hz"), (int) rate), x2, lhh + 4);
				// Timecode needs the session's settings, so without a session the third line stays
				// blank; y moves past three lines in either case.
				if (_session_ptr) {
					Timecode::Time tc;
					_session_ptr->sample_to_timecode (start, tc, false, false);
					pair (_("Timecode:"), Timecode::timecode_format_time (tc), M, 2 * lhh + 4);
					pair (_("Duration:"), Timecode::timecode_format_sampletime (length, rate, 1000, false), x2, 2 * lhh + 4);
				}
				y = 3 * lhh + 4;
			}
			cr->set_source (peak_img, 0, y);
			cr->paint ();
			// The histogram is centred, the loudness image sits at the right edge and the peak
			// image at the left.
			cr->set_source (hist_img, (W - 540) / 2, y);
			cr->paint ();
			cr->set_source (loud_img, W - Ws, y);
			cr->paint ();
			y += S + 16;
			for (auto const& wv : linear_waves) {
				cr->set_source (wv, 0, y);
				cr->paint ();
				y += 2 * h + 4;
			}
			if (axis_img) {
				cr->set_source (axis_img, 0, y);
				cr->paint ();
				y += axis_img->get_height () + 4;
			}
			cr->set_source (spec_img, 0, y);
			cr->paint ();
			cr->set_source (legend_img, W - (w888 + 10), y);
			cr->paint ();
			y += spec_img->get_height () + 4;
			if (plot_img) {
				cr->set_source (plot_img, 0, y);
				cr->paint ();
				y += plot_img->get_height () + 4;
			}
			if (conf_img) {
				cr->set_source (conf_img, 0, y);
				cr->paint ();
			}
			img->flush ();
			// May stop here to ask about replacing an existing image, before the dialog's pages
			// are complete.
			write_image (img, path);
		}
		++page;
	}

	_pages.set_show_tabs (true);
	_pages.show_all ();
	_pages.set_name ("ExportReportNotebook");
	_pages.set_current_page (0);
	// Connected after the pages are added and the first one chosen, so the handler doesn't run
	// while building. _current_page is already 0, which matches.
	_pages.signal_switch_page ().connect (sigc::mem_fun (*this, &ExportReport::on_switch_page));
	get_vbox ()->set_spacing (4);
	get_vbox ()->pack_start (_pages, false, false, 0);

	if (_session_ptr && _session_ptr->the_auditioner ()) {
		// The handlers go through gui_loop because they touch widgets, and the invalidator ties
		// them to this dialog's lifetime.
		_session_ptr->AuditionActive.connect (_auditioner_connections, ZELT::invalidator (*this), [this] (bool yn) { audition_active (yn); }, gui_loop ());
		_session_ptr->the_auditioner ()->AuditionProgress.connect (_auditioner_connections, ZELT::invalidator (*this),
		                                                           [this] (samplecnt_t pos, samplecnt_t len) { audition_progress (pos, len); }, gui_loop ());
		/* while at least one page has a file to hear */
		if (with_file && !_files.empty ()) {
			_play_button = add_button (Gtk::Stock::MEDIA_PLAY, Gtk::RESPONSE_ACCEPT);
			_stop_button = add_button (Gtk::Stock::MEDIA_STOP, Gtk::RESPONSE_ACCEPT);
			_play_button->signal_clicked ().connect (sigc::mem_fun (*this, &ExportReport::play_audition));
			_stop_button->signal_clicked ().connect (sigc::mem_fun (*this, &ExportReport::stop_audition));
			// Nothing plays yet; audition_active turns the two buttons over when playing starts
			// and ends.
			_stop_button->set_sensitive (false);
		}
	}
	add_button (Gtk::Stock::CLOSE, Gtk::RESPONSE_CLOSE);
	set_default_response (Gtk::RESPONSE_CLOSE);
	show_all_children ();
	// show_all_children has just shown the play icons as well, so they are hidden again; this must
	// stay after it.
	for (int i = 0; i < _pages.get_n_pages (); ++i) {
		tab_icon (i, false);
	}
}

// Finds the play icon of a page's tab, or null if the page doesn't exist, its label isn't a box or
// the box is empty. GTK takes page -1 as the last page, so callers must not pass the -1 that means
// "no audition".
Gtk::Widget*
ExportReport::tab_child (int page)
{
	Gtk::Widget* w = _pages.get_nth_page (page);
	Gtk::Box* tab = w ? dynamic_cast<Gtk::Box*> (_pages.get_tab_label (*w)) : nullptr;
	if (!tab) {
		return nullptr;
	}
	std::vector<Gtk::Widget*> const kids = tab->get_children ();
	return kids.empty () ? nullptr : kids.front ();
}

void
ExportReport::tab_icon (int page, bool shown)
{
	if (Gtk::Widget* icon = tab_child (page)) {
		if (shown) {
			icon->show ();
		} else {
			icon->hide ();
		}
	}
}

bool
ExportReport::tab_shows_playing (int page)
{
	Gtk::Widget* icon = tab_child (page);
	return icon && icon->get_visible ();
}

// Ignored while a page is still being auditioned, that is, until audition_active (false) has reset
// _audition_page.
void
ExportReport::play_audition ()
{
	if (_audition_page >= 0 || !_session_ptr) {
		return;
	}
	auto f = _files.find (_current_page);
	if (f == _files.end ()) {
		return;
	}
	audition (f->second.path, f->second.channels, _current_page);
}

// Leaves _audition_page as it is: audition_active still needs it to hide the icon on the right
// tab, and resets it then.
void
ExportReport::stop_audition ()
{
	if (_audition_page == _current_page && _timeline.count (_audition_page)) {
		for (CimgPlayheadArea* a : _timeline[_audition_page]) {
			a->set_playhead (-1);
		}
	}
	if (_session_ptr) {
		_session_ptr->cancel_audition ();
	}
}

// Plays a file by opening each channel as an external source and joining them into one temporary
// region. The caller must have checked the session, as it is used at once. The early returns leave
// _audition_page unset, so Play can be tried again.
void
ExportReport::audition (std::string const& path, unsigned channels, int page)
{
	_session_ptr->cancel_audition ();
	if (channels == 0) {
		return;
	}
	if (!Glib::file_test (path, Glib::FILE_TEST_EXISTS)) {
		ZELT::warning << ZELT::string_compose (_("Could not read file: %1 (%2)."), path, strerror (errno)) << endmsg;
		return;
	}
	if (SMFSource::valid_midi_file (path)) {
		return;
	}
	SourceList srcs;
	// A setting shared by all audio sources: switched off so that listening to an export doesn't
	// build peak files, and put back on both the normal and the failing path.
	bool const peaks = AudioSource::_build_peakfiles;
	AudioSource::_build_peakfiles = false;
	try {
		for (unsigned n = 0; n < channels; ++n) {
			std::shared_ptr<AudioFileSource> afs = std::dynamic_pointer_cast<AudioFileSource> (
			        SourceFactory::createExternal (DataType::AUDIO, *_session_ptr, path, n, Source::NoPeakFile, false, false));
			if (!afs) {
				// Thrown into the handler below, so a source of the wrong type takes the same path
				// as a failed open, including restoring the peak file setting.
				throw failed_constructor ();
			}
			/* a file of another rate plays through a rate converter, at its own speed */
			if (afs->sample_rate () != (float) _session_ptr->nominal_sample_rate ()) {
				srcs.push_back (std::make_shared<SrcFileSource> (*_session_ptr, afs, SrcGood));
			} else {
				srcs.push_back (afs);
			}
		}
	} catch (...) {
		ZELT::error << _("Could not access soundfile: ") << path << endmsg;
		AudioSource::_build_peakfiles = peaks;
		return;
	}
	AudioSource::_build_peakfiles = peaks;
	if (srcs.empty ()) {
		return;
	}
	ZELT::PropertyList plist;
	plist.add (Properties::start, Temporal::timepos_t (0));
	// The first source's length stands for all, since they are channels of the same file. Taken
	// after conversion, it counts in the session's rate.
	plist.add (Properties::length, srcs.front ()->length ());
	plist.add (Properties::name, region_name_from_path (srcs.front ()->name (), false, false, 0, 0));
	plist.add (Properties::layer, (layer_t) 0);
	std::shared_ptr<AudioRegion> r = std::dynamic_pointer_cast<AudioRegion> (RegionFactory::create (srcs, plist, false));
	if (!r) {
		return;
	}
	r->set_position (Temporal::timepos_t (0));
	_session_ptr->audition_region (r);
	// Set only once a region was handed to the session; from here on, progress and seeks count for
	// this page.
	_audition_page = page;
}

// Follows the session's report that playing began or ended. Without the two buttons this dialog
// can't have started an audition, so the signal is ignored. The order matters at the end:
// playheads and icon are cleared through _audition_page before it goes back to -1.
void
ExportReport::audition_active (bool active)
{
	if (!_play_button || !_stop_button) {
		return;
	}
	_stop_button->set_sensitive (active);
	_play_button->set_sensitive (!active);
	if (!active && _audition_page == _current_page && _timeline.count (_audition_page)) {
		for (CimgPlayheadArea* a : _timeline[_audition_page]) {
			a->set_playhead (-1);
		}
	}
	// A session can report auditions while no page here is playing; without this test -1 would
	// reach the last tab.
	if (_audition_page >= 0) {
		tab_icon (_audition_page, active);
	}
	if (!active) {
		_audition_page = -1;
	}
}

void
ExportReport::audition_progress (int64_t pos, int64_t len)
{
	// A page in the background isn't updated, and a length of 0 or less would make the division
	// meaningless. Otherwise position 24000 of 96000 puts the playheads at 0.25.
	if (_audition_page != _current_page || !_timeline.count (_audition_page) || len <= 0) {
		return;
	}
	for (CimgPlayheadArea* a : _timeline[_audition_page]) {
		a->set_playhead ((float) pos / (float) len);
	}
}

// A click on any page but the one playing does nothing. The widgets give a fraction and the
// auditioner takes percent, so 0.25 becomes 25.
void
ExportReport::audition_seek (int page, float fraction)
{
	if (page != _audition_page || !_session_ptr || !_session_ptr->the_auditioner ()) {
		return;
	}
	_session_ptr->the_auditioner ()->seek_to_percent (fraction * 100.f);
}
