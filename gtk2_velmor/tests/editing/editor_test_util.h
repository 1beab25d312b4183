/* What the editor's tests share: the program started with its editor page
 * shown, a stereo test file of known levels, regions cut from a track's
 * material and their views, and reading back the pixels of the editor's
 * canvas. */

#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "temporal/types.h"

#include "config/editing_enums.h"

#include <gdk/gdk.h>

#include <cairomm/surface.h>
#include <sigc++/connection.h>

namespace VelmorCanvas {
class Canvas;
class GtkCanvas;
class Item;
struct Duple;
}

namespace Gtk {
class Dialog;
class Menu;
class MenuItem;
class Widget;
}

class Editor;
class MidiRegionView;
class QuantizeWidget;
class RegionView;
class RouteTimeAxisView;
class StreamView;
class VELMOR_UI;

namespace VELMOR {
class Location;
class Playlist;
class Region;
class Session;
}

namespace editor_test {

/* The program's editor. */
Editor* editor ();

/* The row of the track or bus of that name, or null. */
RouteTimeAxisView* row_of (std::string const& name);

/* The program on a new session (see program_fixture::start_with_session)
 * with its editor page shown in a `width` x `height` window. */
::testing::AssertionResult start_with_editor (char const* prefix, char const* client, std::string& dir, VELMOR_UI*& app, VELMOR::Session*& session,
                                              int width = 1200, int height = 800);

/* Runs the main loop until `cond` holds, at most `msecs`; whether it holds. */
bool wait_for (std::function<bool ()> cond, int msecs = 5000);

/* Waits (at most `msecs`) until the editor has no idle work pending. */
bool settle (int msecs = 3000);

/* The row of the editor's session's master bus, or null. */
RouteTimeAxisView* master_row ();

/* While it lives, the master bus's row is hidden, for cases that lay out
 * the rows of their own tracks alone (the master's row comes first). */
struct MasterRowHidden {
	MasterRowHidden ();
	~MasterRowHidden ();
	MasterRowHidden (MasterRowHidden const&) = delete;
	MasterRowHidden& operator= (MasterRowHidden const&) = delete;

private:
	static void set (bool);
};

/* Puts the editor where the cases on its canvas start: tool `mode`, no
 * snapping, 480 samples a pixel from the session start and nothing
 * selected; then settle (). */
bool start_view (Editing::MouseMode mode);

/* A region cut from `material`: `len` samples from `start` samples into
 * it, named "piece", added to `pl` at `at`. */
std::shared_ptr<VELMOR::Region> add_cut (std::shared_ptr<VELMOR::Playlist> const& pl, std::shared_ptr<VELMOR::Region> const& material,
                                         Temporal::samplepos_t start, Temporal::samplecnt_t len, Temporal::samplepos_t at);

/* Empties the playlist of `row` and fills it with pieces from the start of
 * its material, one (position, length) each; the material is the row's
 * first region the first time, kept in `material`, which must outlive the
 * emptied playlists (keep it for the whole test suite). */
std::vector<std::shared_ptr<VELMOR::Region>> refill (RouteTimeAxisView* row, std::map<RouteTimeAxisView*, std::shared_ptr<VELMOR::Region>>& material,
                                                     std::vector<std::pair<Temporal::samplepos_t, Temporal::samplecnt_t>> const& at);

/* The view of `r` in the lane, or null. */
RegionView* view_in (StreamView const& lane, std::shared_ptr<VELMOR::Region> const& r);

/* The MIDI view of `r` in the lane, or null. */
MidiRegionView* midi_view_in (StreamView const& lane, std::shared_ptr<VELMOR::Region> const& r);

/* Makes the views of `rs` in the lane the editor's selection, waiting up to
 * `msecs` for each view; fails, selecting nothing, on one that is missing. */
::testing::AssertionResult select_in (StreamView const& lane, std::vector<std::shared_ptr<VELMOR::Region>> const& rs, int msecs = 0);

/* `n` new audio tracks (mono in, stereo out) or stereo busses named after
 * `name`, at the end of the order, and their rows; a row that the editor
 * does not show within 5 s fails the test and is null. */
std::vector<RouteTimeAxisView*> add_audio_rows (VELMOR::Session& session, bool tracks, int n, std::string const& name);

/* Makes the rows the editor's track selection, failing the test when it is
 * not that within 5 s. */
void select_rows (std::vector<RouteTimeAxisView*> const& rows);

/* What a question of the editor (its dialog_answer hook) showed: the title,
 * the text that starts "Do you really", and the buttons' labels in the order
 * of their answers, the first choice answering 0. */
struct Question {
	std::string title;
	std::string prompt;
	std::vector<std::string> buttons;
};
Question question_in (Gtk::Dialog& d);

/* The labels of a menu's entries in order, "-" for a separator. */
std::vector<std::string> menu_labels (Gtk::Menu& m);

/* The entry of that label among the menu's own entries, or null. */
Gtk::MenuItem* menu_item (Gtk::Menu& m, std::string const& label);

/* The entry among the menu's own whose label widget shows `text` (as it
 * reads on the screen, without a mnemonic's underline), or null; for menus
 * whose entries are made of other widgets than a plain label. */
Gtk::MenuItem* menu_item_showing (Gtk::Menu* m, std::string const& text);

/* Hands the editor's canvas a pointer event of `type` (a press, release or
 * motion of button 1) at `w` in the canvas window's coordinates; a motion
 * and a release hold button 1. `clock` is the test's event time: a motion
 * advances it by 10 ms, a press or release by `button_step`. */
void canvas_pointer (GdkEventType type, VelmorCanvas::Duple const& w, guint state, guint32& clock, guint32 button_step = 10);

/* The same for another canvas (a piano roll's). */
void canvas_pointer (VelmorCanvas::GtkCanvas& canvas, GdkEventType type, VelmorCanvas::Duple const& w, guint state, guint32& clock,
                     guint32 button_step = 10);

/* Moves the screen's pointer itself over `w` of the editor's canvas (in
 * its window's coordinates), as a user's is before pressing there: what the
 * canvas finds when it looks again at what is under the pointer (a change
 * of tool, an undo) is there. False when the pointer did not get there. */
bool pointer_over (VelmorCanvas::Duple const& w);

/* Hands the editor's canvas a button event of `type` of `button` with the
 * modifier state `state` as it stands, at `w`; `clock` advances by `step`. */
void canvas_button (GdkEventType type, VelmorCanvas::Duple const& w, guint button, guint state, guint32& clock, guint32 step);

/* Hands the editor's canvas widget an Escape key press; `clock` advances by 10 ms. */
void canvas_escape (guint32& clock);

/* Saves the session and gives its session file's text. */
std::string saved_session_text (VELMOR::Session&);

/* Removes the session's locations for which `which` holds. */
void remove_locations (VELMOR::Session&, std::function<bool (VELMOR::Location const&)> which);

/* Puts the tempo map back to a new session's: 120 quarter notes a minute
 * in 4/4 from the start. */
void reset_tempo_map ();

/* The first line where two texts (saved sessions) differ, as "before: "
 * and "after:  " lines ("(end)" past a text's end); empty when they are
 * the same. */
std::string first_difference (std::string const& a, std::string const& b);

/* A 16-bit stereo WAV file of `seconds` at `rate`: a sine of peak `left`
 * on the left channel and of peak `right` on the right. */
bool write_stereo_wav (std::string const& path, int rate, double seconds, double left, double right);

/* A mono 32-bit float WAV file of the samples at `rate`. */
bool write_float_wav (std::string const& path, std::vector<float> const& samples, int rate);

/* `n` samples of a sine of `hz` at `rate`, of peak `amp`. */
std::vector<float> sine (double hz, size_t n, int rate, double amp = 0.5);

/* Writes `name`.wav into `dir` (two seconds of that stereo sine at peaks
 * 0.25, at `rate`), imports it as a new track at the session start and
 * waits for the track's row; false when any step fails. */
bool import_stereo_track (std::string const& dir, std::string const& name, int rate);

/* The canvas drawn into an image of its visible size. */
Cairo::RefPtr<Cairo::ImageSurface> render (VelmorCanvas::Canvas&, int width, int height);

/* What the widget shows on the screen now (its window's pixels, after the
 * pending exposes were handled). */
Cairo::RefPtr<Cairo::ImageSurface> on_screen (Gtk::Widget&);

/* The pixel (0xRRGGBB) at x, y of an image. */
uint32_t rgb_at (Cairo::RefPtr<Cairo::ImageSurface> const&, int x, int y);

/* How many pixels of the column x between y0 and y1 differ from `bg`. */
int differing_in_column (Cairo::RefPtr<Cairo::ImageSurface> const&, int x, int y0, int y1, uint32_t bg);

/* A suite whose cases lay out regions cut from one track's material on its row
 * (`cut`):
 * `take_row` in SetUp finds the row, its playlist and the material (the
 * playlist's first region) and clears the editor's selection. */
class TrackRowTest : public ::testing::Test
{
public:
	void take_row (std::string const& name);

	std::shared_ptr<VELMOR::Region> cut (Temporal::samplepos_t start, Temporal::samplecnt_t len, Temporal::samplepos_t at)
	{
		return add_cut (pl, material, start, len, at);
	}
	RegionView* view_of (std::shared_ptr<VELMOR::Region> const& r) const;
	void select (std::vector<std::shared_ptr<VELMOR::Region>> const& rs);
	/* Waits until the row shows `n` region views. */
	bool shows_views (size_t n) const;

	Temporal::samplecnt_t sr = 0;
	RouteTimeAxisView* rtv = nullptr;
	std::shared_ptr<VELMOR::Playlist> pl;
	std::shared_ptr<VELMOR::Region> material;
	std::shared_ptr<VELMOR::Region> a, b;
};

/* A suite on one imported stereo track: the program with its editor started
 * once for the suite (in a home "praxel-<name>"), the track imported onto a
 * row of its own; its imported region is the material of every case. SetUp
 * takes the row and leaves it empty. */
class ImportedTrackTest : public TrackRowTest
{
public:
	/* for the suite's SetUpTestSuite */
	static void start (std::string const& name, std::string const& track);
	static void TearDownTestSuite ();
	void SetUp () override;

private:
	static std::string _dir;
	static std::string _track;
	static std::shared_ptr<VELMOR::Region> _imported;
};

/* Answers the editor's quantize dialog while it is in scope: each time the
 * dialog shows, `set` adjusts its panel and `response` ends it. `asked`
 * counts the times it showed. */
class QuantizeAnswer
{
public:
	QuantizeAnswer (int response, std::function<void (QuantizeWidget&)> set = nullptr);
	~QuantizeAnswer ();
	int asked = 0;
	/* the window the dialog was shown over, at the last question */
	Gtk::Window* parent = nullptr;

private:
	int _response;
	std::function<void (QuantizeWidget&)> _set;
	bool _was_shown = false;
	sigc::connection _poll;
	sigc::connection _map;
};

} // namespace editor_test
