#pragma once

/* MixerScreenshot: the picture of the mixer as a PNG file, for the export
 * dialog's "mixer screenshot". The strips, mix busses, VCAs (while their
 * pane shows), master and surround master are moved side by side into an
 * offscreen window, drawn, and put back where they were whatever happens;
 * the file is written beside and renamed. Made for each picture by
 * `Mixer_UI`, GUI thread only. */

#include <string>

class Mixer_UI;

/* Made on the stack by Mixer_UI::screenshot, which the export dialog calls
 * through ExportDialog::MixerScreenshot. write () runs the pending GUI events
 * while the strips sit in the offscreen window, so other handlers may run
 * before it returns. */
class MixerScreenshot
{
public:
	explicit MixerScreenshot (Mixer_UI& m) : _mixer (m) {}

	/* false without a session, with an empty name, or when the file
	 * could not be written (an error says why) */
	bool write (std::string const& filename);

private:
	Mixer_UI& _mixer;
};
