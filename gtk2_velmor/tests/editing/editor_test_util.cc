/*
 * Builds what the editor's test cases stand on: a running program with its editor page shown, test
 * WAV files, cut regions, rows and selections, synthetic input events and pixels to compare. Most
 * helpers reach the editor through editor () on each call, so start_with_editor has to succeed
 * before they are used. Changes to the program show up through its main loop, which is why many
 * helpers make a change and then wait with a time limit for its effect. The fixtures build on the
 * free helpers: a suite imports one track, and each case takes its row, empties it and lays out
 * new cuts of the kept region.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include <gdk/gdk.h>
#include <gtest/gtest.h>
#include <glibmm/main.h>
#include <glibmm/miscutils.h>
#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtkmm/separatormenuitem.h>
#include <gtkmm/widget.h>

#include "temporal/tempo_map.h"
#include "zelt/xml.h"

#include "velmor/media/playlist.h"
#include "velmor/media/region.h"
#include "velmor/media/region_factory.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "app/ui/velmor_ui.h"
#include "canvas/canvas.h"
#include "editing/editor/editor.h"
#include "editing/midi/midi_region_view.h"
#include "editing/midi_tools/quantize_widget.h"
#include "editing/regions/region_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/context/selection.h"
#include "editing/rows/stream_view.h"

#include "../common/program_fixture.h"
#include "../common/test_support.h"
#include "editor_test_util.h"

namespace editor_test {

namespace {

// Writes the low byte first, as WAV needs, whatever the host's byte order: 0x1234 goes out as 34
// 12.
void
put16 (FILE* f, uint16_t v)
{
	fputc (v & 0xff, f);
	fputc ((v >> 8) & 0xff, f);
}

// The low half goes first, so the four bytes are little-endian too: 0x00012345 goes out as 45 23
// 01 00.
void
put32 (FILE* f, uint32_t v)
{
	put16 (f, v & 0xffff);
	put16 (f, v >> 16);
}

} // namespace

// The wait looks for a row named like the file without its ".wav", so `name` must not belong to a
// row already there: that row would end the wait at once.
bool
import_stereo_track (std::string const& dir, std::string const& name, int rate)
{
	const std::string path = Glib::build_filename (dir, name + ".wav");
	if (!write_stereo_wav (path, rate, 2.0, 0.25, 0.25)) {
		return false;
	}
	editor ()->do_import (std::vector<std::string> (1, path), Editing::ImportAsTrack, nullptr, Temporal::timepos_t ());
	return program_fixture::wait_for ([&name] { return row_of (name) != nullptr; }, 5000);
}

bool
write_stereo_wav (std::string const& path, int rate, double seconds, double left, double right)
{
	FILE* f = fopen (path.c_str (), "wb");
	if (!f) {
		return false;
	}
	// A fraction of a frame is dropped. At 48000 Hz, 2 seconds give 96000 frames and, at two bytes
	// for each of two channels, 384000 bytes of data.
	const uint32_t frames = (uint32_t) (rate * seconds);
	const uint32_t data = frames * 4;
	fwrite ("RIFF", 1, 4, f);
	// The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
	// for the data chunk's header make 36, plus the data.
	put32 (f, 36 + data);
	fwrite ("WAVEfmt ", 1, 8, f);
	// The 16-byte format chunk: PCM (1), two channels, the frame rate, bytes a second, bytes a
	// frame and bits a sample. The fields have no names in the file, so their order and widths
	// must stay as they are.
	put32 (f, 16);
	put16 (f, 1);
	put16 (f, 2);
	put32 (f, rate);
	put32 (f, rate * 4);
	put16 (f, 4);
	put16 (f, 16);
	fwrite ("data", 1, 4, f);
	put32 (f, data);
	for (uint32_t i = 0; i < frames; ++i) {
		const double s = std::sin (2 * M_PI * 220.0 * i / rate);
		// Peaks up to 1.0 stay within 16 bits; 0.25 peaks at about 8192. Going through int16_t
		// keeps the two's complement pattern of negative samples, so -1 is written as 0xffff.
		put16 (f, (uint16_t) (int16_t) std::lrint (s * left * 32767));
		put16 (f, (uint16_t) (int16_t) std::lrint (s * right * 32767));
	}
	// fclose writes out what is still buffered, so a failure there gives false.
	return fclose (f) == 0;
}

bool
write_float_wav (std::string const& path, std::vector<float> const& v, int rate)
{
	FILE* f = fopen (path.c_str (), "wb");
	if (!f) {
		return false;
	}
	const uint32_t bytes = (uint32_t) v.size () * 4;
	fwrite ("RIFF", 1, 4, f);
	put32 (f, 36 + bytes);
	fwrite ("WAVEfmt ", 1, 8, f);
	put32 (f, 16);
	// Format 3 is IEEE float, which readers need to tell these 32-bit samples from integers; the
	// one channel makes a frame 4 bytes.
	put16 (f, 3);
	put16 (f, 1);
	put32 (f, rate);
	put32 (f, rate * 4);
	put16 (f, 4);
	put16 (f, 32);
	fwrite ("data", 1, 4, f);
	put32 (f, bytes);
	// The samples go out as they lie in memory, which matches the little-endian header on a
	// little-endian host. They are not clipped, so values beyond 1.0 reach the file.
	fwrite (v.data (), 4, v.size (), f);
	return fclose (f) == 0;
}

// Starts at phase 0 and computes each sample from its index, so no rounding error builds up. With
// 1000 Hz at 48000, sample 12 is a quarter turn in and holds `amp`.
std::vector<float>
sine (double hz, size_t n, int rate, double amp)
{
	std::vector<float> v (n);
	for (size_t i = 0; i < n; ++i) {
		v[i] = (float) (amp * std::sin (2.0 * M_PI * hz * (double) i / rate));
	}
	return v;
}

Cairo::RefPtr<Cairo::ImageSurface>
render (VelmorCanvas::Canvas& canvas, int width, int height)
{
	Cairo::RefPtr<Cairo::ImageSurface> img = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, width, height);
	Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (img);
	const VelmorCanvas::Color bg = canvas.background_color ();
	// The canvas colour has red in its top byte and alpha in its lowest. The alpha is left out and
	// 1.0 used instead, so that the background is opaque and its pixels compare exactly.
	cr->set_source_rgba (((bg >> 24) & 0xff) / 255.0, ((bg >> 16) & 0xff) / 255.0, ((bg >> 8) & 0xff) / 255.0, 1.0);
	cr->paint ();
	canvas.prepare_for_render ();
	canvas.render (VelmorCanvas::Rect (0, 0, width, height), cr);
	img->flush ();
	return img;
}

Cairo::RefPtr<Cairo::ImageSurface>
on_screen (Gtk::Widget& w)
{
	Glib::RefPtr<Gdk::Window> win = w.get_window ();
	const int width = w.get_allocation ().get_width (), height = w.get_allocation ().get_height ();
	// Cases get an image even when there is nothing to read: at least 1 x 1 and fully transparent,
	// so its pixels read as 0 through rgb_at.
	Cairo::RefPtr<Cairo::ImageSurface> img = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, std::max (1, width), std::max (1, height));
	if (!win || width <= 0 || height <= 0) {
		return img;
	}
	/* what is waiting to be drawn is drawn first */
	gdk_window_process_all_updates ();
	// Waits until the X server has carried out the drawing requests; without it the pixels read
	// below could be older than the redraw.
	gdk_flush ();
	/* a widget without a window of its own sits at its allocation in its parent's */
	const int x = w.get_has_window () ? 0 : w.get_allocation ().get_x ();
	const int y = w.get_has_window () ? 0 : w.get_allocation ().get_y ();
	// With no destination given, GDK makes a new pixbuf that belongs to the caller, hence the
	// unref below. A null result leaves the image blank.
	GdkPixbuf* pb = gdk_pixbuf_get_from_drawable (nullptr, GDK_DRAWABLE (win->gobj ()), nullptr, x, y, 0, 0, width, height);
	if (!pb) {
		return img;
	}
	cairo_t* cr = cairo_create (img->cobj ());
	gdk_cairo_set_source_pixbuf (cr, pb, 0, 0);
	cairo_paint (cr);
	cairo_destroy (cr);
	g_object_unref (pb);
	img->flush ();
	return img;
}

// An ARGB32 pixel is one 32-bit word in host order with alpha on top, so the mask leaves 0xRRGGBB:
// opaque red, 0xffff0000, gives 0xff0000. The stride counts bytes and is applied before the
// pointer becomes one to words. x and y must lie inside the image, as nothing checks them.
uint32_t
rgb_at (Cairo::RefPtr<Cairo::ImageSurface> const& img, int x, int y)
{
	const unsigned char* d = img->get_data ();
	const uint32_t* px = (const uint32_t*) (d + y * img->get_stride ());
	return px[x] & 0xffffff;
}

// y1 itself is not looked at, and an empty range gives 0. `bg` must have its top byte clear, as
// rgb_at's results do, or every pixel counts as different.
int
differing_in_column (Cairo::RefPtr<Cairo::ImageSurface> const& img, int x, int y0, int y1, uint32_t bg)
{
	int n = 0;
	for (int y = y0; y < y1; ++y) {
		if (rgb_at (img, x, y) != bg) {
			++n;
		}
	}
	return n;
}

// Null when there is no instance or it is not an Editor. start_with_editor checks this once for
// the suite; most helpers here then use the result unchecked.
Editor*
editor ()
{
	return dynamic_cast<Editor*> (PublicEditor::instance ());
}

// Rows that are not of a track or bus are passed over, and the first match wins. The name compared
// is the route's, so a renamed route is found under its new name only.
RouteTimeAxisView*
row_of (std::string const& name)
{
	for (TimeAxisView* tv : editor ()->get_track_views ()) {
		if (RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv)) {
			if (rtv->route ()->name () == name) {
				return rtv;
			}
		}
	}
	return nullptr;
}

::testing::AssertionResult
start_with_editor (char const* prefix, char const* client, std::string& dir, VELMOR_UI*& app, VELMOR::Session*& session, int width, int height)
{
	::testing::AssertionResult started = program_fixture::start_with_session (prefix, client, dir, app, session);
	if (!started) {
		return started;
	}
	if (!editor ()) {
		return ::testing::AssertionFailure () << "the program has no editor";
	}
	app->main_window_ref ().resize (width, height);
	app->show_tabbable (app->tabbable_by_name ("editor"));
	// The window takes its new size and shows the page through events, so the main loop runs for a
	// while before a case measures or draws anything.
	program_fixture::iterate_for (300);
	return ::testing::AssertionSuccess ();
}

void
canvas_pointer (GdkEventType type, VelmorCanvas::Duple const& w, guint state, guint32& clock, guint32 button_step)
{
	canvas_pointer (*editor ()->get_canvas (), type, w, state, clock, button_step);
}

// The event goes straight to the canvas's handler, so the screen's pointer stays where it is; use
// pointer_over when that matters. `clock` is advanced before it is stamped on the event: from 100,
// a press with step 10 carries 110 and a motion after it 120.
void
canvas_pointer (VelmorCanvas::GtkCanvas& canvas, GdkEventType type, VelmorCanvas::Duple const& w, guint state, guint32& clock, guint32 button_step)
{
	GdkEvent ev = {};
	ev.type = type;
	if (type == GDK_MOTION_NOTIFY) {
		ev.motion.time = (clock += 10);
		ev.motion.x = w.x;
		ev.motion.y = w.y;
		ev.motion.state = state | GDK_BUTTON1_MASK;
	} else {
		ev.button.time = (clock += button_step);
		ev.button.x = w.x;
		ev.button.y = w.y;
		ev.button.button = 1;
		// GDK reports the state as it was just before the event: a press does not yet show button
		// 1 as held, a release still does.
		ev.button.state = state | (type == GDK_BUTTON_RELEASE ? GDK_BUTTON1_MASK : 0);
	}
	canvas.handle_event (&ev);
}

// Warping takes coordinates of the whole screen, so the window's origin is added. Fractions are
// cut off both for the move and for the check: (100.6, 40.2) must be seen at 100, 40.
bool
pointer_over (VelmorCanvas::Duple const& w)
{
	Glib::RefPtr<Gdk::Window> win = editor ()->get_canvas ()->get_window ();
	if (!win) {
		return false;
	}
	int ox = 0, oy = 0;
	win->get_origin (ox, oy);
	gdk_display_warp_pointer (gdk_display_get_default (), gdk_screen_get_default (), ox + (int) w.x, oy + (int) w.y);
	return program_fixture::wait_for ([&] {
		int x = 0, y = 0;
		Gdk::ModifierType m;
		win->get_pointer (x, y, m);
		/* the server has it there, and the canvas has had the event that
		 * says so */
		VelmorCanvas::Duple const seen = editor ()->get_canvas ()->last_pointer ();
		return x == (int) w.x && y == (int) w.y && (int) seen.x == x && (int) seen.y == y;
	}, 5000);
}

// Unlike canvas_pointer it adds no button mask to `state`, so the caller must pass the held button
// for a release itself.
void
canvas_button (GdkEventType type, VelmorCanvas::Duple const& w, guint button, guint state, guint32& clock, guint32 step)
{
	GdkEvent ev = {};
	ev.type = type;
	ev.button.time = (clock += step);
	ev.button.x = w.x;
	ev.button.y = w.y;
	ev.button.button = button;
	ev.button.state = state;
	editor ()->get_canvas ()->handle_event (&ev);
}

// The file name is put together after the save, from the session's folder and its current snapshot
// name. A file that cannot be opened gives an empty text.
std::string
saved_session_text (VELMOR::Session& session)
{
	session.save_state ("");
	std::ifstream f (Glib::build_filename (session.path (), session.snap_name () + ".praxel"));
	std::stringstream s;
	s << f.rdbuf ();
	return s.str ();
}

// Reads both texts in step, line by line. "a\nb" against "a" gives "before: b" and "after:
// (end)"; texts that differ only in a final newline count as the same.
std::string
first_difference (std::string const& a, std::string const& b)
{
	std::istringstream sa (a), sb (b);
	std::string la, lb;
	while (true) {
		const bool ga = (bool) std::getline (sa, la);
		const bool gb = (bool) std::getline (sb, lb);
		if (!ga && !gb) {
			return std::string ();
		}
		if (!ga || !gb || la != lb) {
			return "before: " + (ga ? la : std::string ("(end)")) + "\nafter:  " + (gb ? lb : std::string ("(end)"));
		}
	}
}

void
remove_locations (VELMOR::Session& session, std::function<bool (VELMOR::Location const&)> which)
{
	// The matches are gathered first, so that the list is not changed while it is being walked.
	std::vector<VELMOR::Location*> old;
	for (VELMOR::Location* l : session.locations ()->list ()) {
		if (which (*l)) {
			old.push_back (l);
		}
	}
	for (VELMOR::Location* l : old) {
		session.locations ()->remove (l);
	}
}

void
reset_tempo_map ()
{
	Temporal::TempoMap::WritableSharedPtr m = Temporal::TempoMap::write_copy ();
	// The default state comes from a temporary map as a node that belongs to the caller; it
	// outlives that map and is deleted once it has been read. The edited copy takes effect with
	// the update at the end.
	XMLNode& def = Temporal::TempoMap (Temporal::Tempo (120, 4), Temporal::Meter (4, 4)).get_state ();
	m->set_state (def, 0);
	delete &def;
	Temporal::TempoMap::update (m);
}

// Goes through GTK's own event delivery rather than the canvas's handler, so the widget's key
// handling runs. The canvas must be realized, since the event needs its window.
void
canvas_escape (guint32& clock)
{
	GdkEvent ev = {};
	ev.key.type = GDK_KEY_PRESS;
	ev.key.window = editor ()->get_canvas ()->get_window ()->gobj ();
	ev.key.keyval = GDK_KEY_Escape;
	ev.key.time = (clock += 10);
	gtk_widget_event (GTK_WIDGET (editor ()->get_canvas ()->gobj ()), &ev);
}

bool
wait_for (std::function<bool ()> cond, int msecs)
{
	return program_fixture::wait_for (cond, msecs);
}

bool
settle (int msecs)
{
	return wait_for ([] { return !editor ()->pending_idle_work (); }, msecs);
}

MasterRowHidden::MasterRowHidden ()
{
	set (true);
}

// Shows the row whatever its state was before the constructor, so two of these must not overlap:
// the end of the first would show the row under the second.
MasterRowHidden::~MasterRowHidden ()
{
	set (false);
}

RouteTimeAxisView*
master_row ()
{
	VELMOR::Session* s = editor () ? editor ()->session () : nullptr;
	std::shared_ptr<VELMOR::Route> master = s ? s->master_out () : nullptr;
	return master ? dynamic_cast<RouteTimeAxisView*> (editor ()->axis_view_by_stripable (master)) : nullptr;
}

// Without a master bus this does nothing, and without a row for it the first wait holds at once.
// The failures are not fatal, so the editor is still given time to settle after a row that did not
// follow.
void
MasterRowHidden::set (bool yn)
{
	VELMOR::Session* s = editor () ? editor ()->session () : nullptr;
	std::shared_ptr<VELMOR::Route> master = s ? s->master_out () : nullptr;
	if (!master) {
		return;
	}
	master->presentation_info ().set_hidden (yn);
	TimeAxisView* row = master_row ();
	if (!wait_for ([row, yn] { return !row || row->hidden () == yn; })) {
		ADD_FAILURE () << "the master bus's row is still " << (yn ? "shown" : "hidden");
	}
	if (!settle ()) {
		ADD_FAILURE () << "the editor did not settle once the master bus's row was " << (yn ? "hidden" : "shown again");
	}
}

bool
start_view (Editing::MouseMode mode)
{
	editor ()->set_mouse_mode (mode, true);
	editor ()->set_snap_mode (Editing::SnapOff);
	editor ()->reset_zoom (480);
	editor ()->reset_x_origin (0);
	editor ()->get_selection ().clear ();
	return settle ();
}

// `start` counts from the start of the material and `at` from the start of the timeline. At 48000
// Hz, start 48000, len 24000 and at 96000 put half a second, taken from one second into the
// material, at two seconds.
std::shared_ptr<VELMOR::Region>
add_cut (std::shared_ptr<VELMOR::Playlist> const& pl, std::shared_ptr<VELMOR::Region> const& material, Temporal::samplepos_t start,
         Temporal::samplecnt_t len, Temporal::samplepos_t at)
{
	ZELT::PropertyList plist;
	plist.add (VELMOR::Properties::start, Temporal::timepos_t (start));
	plist.add (VELMOR::Properties::length, Temporal::timecnt_t (len));
	plist.add (VELMOR::Properties::name, std::string ("piece"));
	std::shared_ptr<VELMOR::Region> r = VELMOR::RegionFactory::create (material, plist, true);
	pl->add_region (r, Temporal::timepos_t (at));
	return r;
}

std::vector<std::shared_ptr<VELMOR::Region>>
refill (RouteTimeAxisView* row, std::map<RouteTimeAxisView*, std::shared_ptr<VELMOR::Region>>& material,
        std::vector<std::pair<Temporal::samplepos_t, Temporal::samplecnt_t>> const& at)
{
	std::shared_ptr<VELMOR::Playlist> pl = row->playlist ();
	if (!material.count (row)) {
		if (pl->region_list ().empty ()) {
			/* an emptied row has nothing left to take the material from */
			ADD_FAILURE () << "no material on row " << row->name ();
			return {};
		}
		// Must be taken before the playlist is cleared: from then on the map holds the region that
		// later refills cut from.
		material[row] = pl->region_list ().front ();
	}
	pl->clear ();
	std::vector<std::shared_ptr<VELMOR::Region>> made;
	for (auto const& p : at) {
		// Each pair is (position, length), while add_cut takes the length before the position:
		// (96000, 24000) becomes len 24000 at 96000.
		made.push_back (add_cut (pl, material[row], 0, p.second, p.first));
	}
	return made;
}

// Compares the region object itself, so another cut with the same bounds and name does not match.
RegionView*
view_in (StreamView const& lane, std::shared_ptr<VELMOR::Region> const& r)
{
	for (RegionView* rv : lane.region_views ()) {
		if (rv->region () == r) {
			return rv;
		}
	}
	return nullptr;
}

MidiRegionView*
midi_view_in (StreamView const& lane, std::shared_ptr<VELMOR::Region> const& r)
{
	return dynamic_cast<MidiRegionView*> (view_in (lane, r));
}

::testing::AssertionResult
select_in (StreamView const& lane, std::vector<std::shared_ptr<VELMOR::Region>> const& rs, int msecs)
{
	std::vector<RegionView*> v;
	for (auto const& r : rs) {
		// With `msecs` 0 the main loop is not run, and the views must already be there. The wait's
		// result is not needed, as the lookup below decides.
		if (msecs > 0) {
			program_fixture::wait_for ([&] { return view_in (lane, r) != nullptr; }, msecs);
		}
		RegionView* rv = view_in (lane, r);
		if (!rv) {
			// The views found so far give the missing region's index from 0: when the second of
			// three is missing it reads "region 1 of 3".
			return ::testing::AssertionFailure () << "region " << v.size () << " of " << rs.size () << " has no view";
		}
		v.push_back (rv);
	}
	editor ()->get_selection ().set (v);
	return ::testing::AssertionSuccess ();
}

std::vector<RouteTimeAxisView*>
add_audio_rows (VELMOR::Session& session, bool tracks, int n, std::string const& name)
{
	VELMOR::RouteList made;
	if (tracks) {
		for (auto const& t : session.new_audio_track (1, 2, 0, n, name, VELMOR::PresentationInfo::max_order)) {
			made.push_back (t);
		}
	} else {
		made = session.new_audio_route (2, 2, 0, n, name, VELMOR::PresentationInfo::AudioBus, VELMOR::PresentationInfo::max_order);
	}
	std::vector<RouteTimeAxisView*> rows;
	for (auto const& r : made) {
		// The name is read back from the route as made, because that, not the one asked for, is
		// what its row can be found by.
		const std::string rn = r->name ();
		EXPECT_TRUE (program_fixture::wait_for ([rn] { return row_of (rn) != nullptr; }, 5000));
		rows.push_back (row_of (rn));
	}
	return rows;
}

void
select_rows (std::vector<RouteTimeAxisView*> const& rows)
{
	TrackViewList tl;
	for (RouteTimeAxisView* r : rows) {
		tl.push_back (r);
	}
	editor ()->get_selection ().set (tl);
	// The selection is checked by its number of tracks. A failed ASSERT leaves only this function,
	// so the calling case runs on unless it checks for a fatal failure.
	ASSERT_TRUE (program_fixture::wait_for ([&] { return editor ()->get_selection ().tracks.size () == rows.size (); }, 5000));
}

Question
question_in (Gtk::Dialog& d)
{
	Question q;
	q.title = d.get_title ();
	for (Gtk::Label* l : test_support::find_descendants<Gtk::Label> (*d.get_vbox ())) {
		if (l->get_text ().find ("Do you really") != Glib::ustring::npos) {
			q.prompt = l->get_text ();
		}
	}
	std::vector<std::pair<int, std::string>> bs;
	for (Gtk::Button* b : test_support::find_descendants<Gtk::Button> (*d.get_action_area ())) {
		bs.emplace_back (d.get_response_for_widget (*b), b->get_label ());
	}
	// Sorting by response id makes the order independent of the layout: "Yes" answering 1 and "No"
	// answering 0 give "No", "Yes". Negative ids, such as GTK's stock responses, come before 0.
	std::sort (bs.begin (), bs.end ());
	for (auto const& b : bs) {
		q.buttons.push_back (b.second);
	}
	return q;
}

std::vector<std::string>
menu_labels (Gtk::Menu& m)
{
	std::vector<std::string> out;
	for (Gtk::MenuItem& i : m.items ()) {
		out.push_back (dynamic_cast<Gtk::SeparatorMenuItem*> (&i) ? std::string ("-") : std::string (i.get_label ()));
	}
	return out;
}

// Compares the label as it was set, including a mnemonic's underscore; menu_item_showing compares
// the text as displayed.
Gtk::MenuItem*
menu_item (Gtk::Menu& m, std::string const& label)
{
	for (Gtk::MenuItem& i : m.items ()) {
		if (i.get_label () == label) {
			return &i;
		}
	}
	return nullptr;
}

// Only a label that is the entry's direct child is looked at; an entry with its label inside a box
// is not found.
Gtk::MenuItem*
menu_item_showing (Gtk::Menu* m, std::string const& text)
{
	for (Gtk::Widget* w : m->get_children ()) {
		Gtk::MenuItem* mi = dynamic_cast<Gtk::MenuItem*> (w);
		Gtk::Label* l = mi ? dynamic_cast<Gtk::Label*> (mi->get_child ()) : nullptr;
		if (l && l->get_text () == text) {
			return mi;
		}
	}
	return nullptr;
}

void
TrackRowTest::take_row (std::string const& name)
{
	sr = editor ()->session ()->sample_rate ();
	rtv = row_of (name);
	ASSERT_TRUE (rtv);
	pl = rtv->playlist ();
	// Material that is already set is kept, which lets a case start on a row whose playlist an
	// earlier case left empty.
	if (!material) {
		ASSERT_FALSE (pl->region_list ().empty ());
		material = pl->region_list ().front ();
	}
	editor ()->get_selection ().clear ();
}

RegionView*
TrackRowTest::view_of (std::shared_ptr<VELMOR::Region> const& r) const
{
	return view_in (*rtv->view (), r);
}

void
TrackRowTest::select (std::vector<std::shared_ptr<VELMOR::Region>> const& rs)
{
	ASSERT_TRUE (select_in (*rtv->view (), rs));
}

// Waits for exactly `n` views, so 0 waits for a cleared row to lose its old ones.
bool
TrackRowTest::shows_views (size_t n) const
{
	return program_fixture::wait_for ([this, n] { return rtv->view () && rtv->view ()->region_views ().size () == n; }, 5000);
}

// Static because googletest makes a new fixture object for each case, while the program, the track
// and its region last for the whole suite.
std::string ImportedTrackTest::_dir;
std::string ImportedTrackTest::_track;
std::shared_ptr<VELMOR::Region> ImportedTrackTest::_imported;

void
ImportedTrackTest::start (std::string const& name, std::string const& track)
{
	VELMOR_UI* app = nullptr;
	VELMOR::Session* session = nullptr;
	const std::string prefix = "praxel-" + name;
	ASSERT_TRUE (start_with_editor (prefix.c_str (), (prefix + "-test").c_str (), _dir, app, session));
	ASSERT_TRUE (import_stereo_track (_dir, track, session->sample_rate ()));
	_track = track;
}

void
ImportedTrackTest::TearDownTestSuite ()
{
	// The region is released before the program stops, so that this reference does not keep it
	// alive past its session.
	_imported.reset ();
	program_fixture::stop_and_remove_home (_dir);
}

void
ImportedTrackTest::SetUp ()
{
	// In the first case this is still null and take_row picks the region from the playlist; the
	// line after keeps it. Later cases find the playlist without it, so it has to be saved before
	// the clear below.
	material = _imported;
	ASSERT_NO_FATAL_FAILURE (take_row (_track));
	_imported = material;
	pl->clear ();
	ASSERT_TRUE (shows_views (0));
}

QuantizeAnswer::QuantizeAnswer (int response, std::function<void (QuantizeWidget&)> set)
	: _response (response)
	, _set (set)
{
	// A timer does the answering because a dialog that is run blocks its caller in a nested main
	// loop, where timeouts still fire. `_was_shown` keeps one showing from being answered twice;
	// the map signal resets it when the dialog closes and reopens between two polls.
	_poll = Glib::signal_timeout ().connect (
	        [this] () {
		        QuantizeDialog* d = editor ()->quantize_dialog ();
		        if (d && !_map.connected ()) {
			        /* each run maps the dialog again, however soon */
			        _map = d->signal_map ().connect ([this] () { _was_shown = false; });
		        }
		        const bool shown = d && d->is_visible ();
		        if (shown && !_was_shown) {
			        ++asked;
			        parent = d->get_transient_for ();
			        // The panel has to be adjusted before the response, which ends the dialog.
			        if (_set) {
				        _set (d->widget ());
			        }
			        d->response (_response);
			        _was_shown = true;
		        } else if (!shown) {
			        _was_shown = false;
		        }
		        // True keeps the timer going, for the next time the dialog shows.
		        return true;
	        },
	        20);
}

QuantizeAnswer::~QuantizeAnswer ()
{
	// Both callbacks hold `this`, so they must be cut off before the object is gone.
	_poll.disconnect ();
	_map.disconnect ();
}

} // namespace editor_test
