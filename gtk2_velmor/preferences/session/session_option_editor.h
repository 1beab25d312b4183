#pragma once

/* Session Properties: the options kept with one session (timecode, media
 * formats, fades, file locations and names, monitoring, the meterbridge,
 * MIDI, the session's key and the rest), on pages with a search box. Built for one session and
 * used with that session only. */

#include "velmor/util/types.h"

#include "preferences/editor/option_editor_window.h"

namespace VELMOR {
class Session;
class SessionConfiguration;
}

class EntryOption;
class ScaleBox;
template <typename T> class ComboOption;

// Made by the main window for the loaded session (a new one for every
// session); GUI thread only. Its rows write the session's configuration.
class SessionOptionEditor : public OptionEditorWindow
{
public:
	// the session must outlive the editor
	SessionOptionEditor (VELMOR::Session*);
	~SessionOptionEditor () override;

	// the rows of the key follow, and the rows that depend on it change their sensitivity
	void parameter_changed (std::string const&) override;

	/* "Use these settings as defaults" */
	// (the session's options become the defaults of new sessions)
	void save_defaults ();
	/* "Use this scale": the scale editor's key becomes the session's */
	void scale_change ();
	// the rows the editor changes itself (for tests and the editor's own use)
	ScaleBox* scale_box () const { return _scale_box; }

	ComboOption<float>* pullup_option () const { return _pullup_option; }
	ComboOption<VELMOR::SampleFormat>* sample_format_option () const { return _sample_format_option; }
	EntryOption* take_name_option () const { return _take_name_option; }

private:
	// the session's own (not owned)
	VELMOR::SessionConfiguration* _session_config;
	// Rows kept (owned by their pages) so that parameter_changed can change them:
	// the pull-up needs external sync off (or a timecode master), the sample
	// formats depend on the file format (no float for some), the take name on
	// "track-name-take".
	ComboOption<float>* _pullup_option = nullptr;
	ComboOption<VELMOR::SampleFormat>* _sample_format_option = nullptr;
	EntryOption* _take_name_option = nullptr;
	// the session key's editor on the "Scale & Tuning" page (owned here)
	ScaleBox* _scale_box = nullptr;
};
