// The line's GUI host for tests, on the plug-ins' shared GUI window
// (plugins/shared/testhost): shows a plug-in's X11 GUI in a GTK+ 2 window,
// offers urid:map, ui:touch (through suil) and the options, echoes every
// write back to the GUI on the next cycle and records writes and touches.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lv2_test {
class GuiWindow;
}

namespace line_test {

struct Write {
	uint32_t port;
	float value;
};
struct Touch {
	uint32_t port;
	bool grabbed;
};

class GuiHost {
public:
	// How the host offers ui:touch: through suil with the host's callback
	// (recorded in touches), not at all, or as a feature without functions
	// with the external-UI features beside the parent window (what Carla's
	// bridge hands every GUI).
	enum class TouchOffer { Callback, Absent, Empty };

	// Opens the GUI of the given bundle; ok() tells whether it opened.
	GuiHost(const std::string& bundle, const std::string& plugin_path, double rate = 48000.0,
	        TouchOffer touch = TouchOffer::Callback);
	~GuiHost();
	bool ok() const;
	// Runs the GTK main loop (and so the GUI's idle calls) for ms milliseconds.
	void pump(int ms);
	// The GUI's own X window (found by its title) and its size.
	unsigned long gui_window() const;
	int width() const;
	int height() const;
	// Number of distinct colours in the GUI window's current image (0 when unreadable).
	size_t distinct_colours();
	// Brightness (r + g + b, 0..765) of one pixel of the GUI window; -1 when unreadable.
	int brightness(int x, int y);
	// The pixels (0xRRGGBB) of a rectangle of the GUI window, row by row; empty when unreadable.
	std::vector<unsigned long> region(int x, int y, int w, int h);
	// Writes the GUI window's current image as a binary PPM file.
	bool save_ppm(const std::string& path);
	// Pointer actions at window pixel coordinates, sent to the GUI's window.
	void move(int x, int y);
	void press(int button);
	void release(int button);
	void drag(int button, int x0, int y0, int x1, int y1, int steps);
	// X server time (ms) stamped on the pointer events sent from now on (0: the current time).
	void set_event_time(unsigned long ms) { _time = ms; }
	void set_port(uint32_t port, float value);   // host-side change, sent to the GUI
	// An atom from the processor's notify port, handed to the GUI as the host does.
	void send_atom(uint32_t port, const void* atom, uint32_t size);
	// Resizes the host's window; the GUI's view follows.
	void resize(int width, int height);
	// Re-reads the GUI window's size.
	void refresh_size();
	float port(uint32_t port) const;

	std::vector<Write> writes;
	std::vector<Touch> touches;
	std::vector<uint32_t> atom_writes;   // ports of atom messages from the GUI
	std::vector<float> values;

private:
	static void write_cb(void* controller, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer);
	static void touch_cb(void* controller, uint32_t port, bool grabbed);
	void send_pointer(int type, int button);
	int _px = 0, _py = 0;
	unsigned long _time = 0;
	unsigned _state = 0;

	std::unique_ptr<lv2_test::GuiWindow> _gui;
	std::string _title;
	uint32_t _event_transfer = 0;
	std::vector<Write> _echo;
};

} // namespace line_test
