/* What the editor's tests share: a stereo test file of known levels, and
 * reading back the pixels of the editor's canvas. */

#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <cairomm/surface.h>
#include <sigc++/connection.h>

namespace VelmorCanvas {
class Canvas;
class Item;
}

namespace Gtk {
class Widget;
}

class Editor;
class QuantizeWidget;
class RouteTimeAxisView;

namespace editor_test {

/* The program's editor. */
Editor* editor ();

/* The row of the track or bus of that name, or null. */
RouteTimeAxisView* row_of (std::string const& name);

/* A 16-bit stereo WAV file of `seconds` at `rate`: a sine of peak `left`
 * on the left channel and of peak `right` on the right. */
bool write_stereo_wav (std::string const& path, int rate, double seconds, double left, double right);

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

/* Answers the editor's quantize dialog while it is in scope: each time the
 * dialog shows, `set` adjusts its panel and `response` ends it. `asked`
 * counts the times it showed. */
class QuantizeAnswer
{
public:
	QuantizeAnswer (int response, std::function<void (QuantizeWidget&)> set = nullptr);
	~QuantizeAnswer ();
	int asked = 0;

private:
	int _response;
	std::function<void (QuantizeWidget&)> _set;
	bool _was_shown = false;
	sigc::connection _poll;
	sigc::connection _map;
};

} // namespace editor_test
