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

class SessionOptionEditor : public OptionEditorWindow
{
public:
	SessionOptionEditor (VELMOR::Session*);
	~SessionOptionEditor () override;

	void parameter_changed (std::string const&) override;

	/* "Use these settings as defaults" */
	void save_defaults ();
	/* "Use this scale": the scale editor's key becomes the session's */
	void scale_change ();
	ScaleBox* scale_box () const { return _scale_box; }

	ComboOption<float>* pullup_option () const { return _pullup_option; }
	ComboOption<VELMOR::SampleFormat>* sample_format_option () const { return _sample_format_option; }
	EntryOption* take_name_option () const { return _take_name_option; }

private:
	VELMOR::SessionConfiguration* _session_config;
	ComboOption<float>* _pullup_option = nullptr;
	ComboOption<VELMOR::SampleFormat>* _sample_format_option = nullptr;
	EntryOption* _take_name_option = nullptr;
	ScaleBox* _scale_box = nullptr;
};
