#pragma once

/* The sound-file browser picking one single file, with no options (a click
 * sound, a file for a slot): run () it, then get_filename (). */

#include <string>

#include "import/sound_file_browser.h"

// Run modally on the stack (the click sound's preference); GUI thread only.
class SoundFileChooser : public SoundFileBrowser
{
public:
	// Every page of the browser allows only one file to be selected.
	SoundFileChooser (std::string title, VELMOR::Session* s = nullptr);

	/* the chosen file, or empty when there is none, it is gone or it is not
	 * a regular file */
	std::string get_filename ();

protected:
	// Stops the meter and the audition.
	void on_hide () override;
};
