#pragma once

/* The preferences window: every option of the engine's configuration and of
 * the GUI option store as rows on 32 pages, a page of the main window or a
 * window of its own. A row writes its option at once; a change made
 * elsewhere shows in its row. */

#include <functional>
#include <memory>
#include <string>

#include "velmor/util/types.h"

#include "preferences/editor/option_editor_container.h"

#include "app/shell/shell_pages.h"

namespace VELMOR {
class RCConfiguration;
class Session;
}

class BoolOption;
class EntryOption;
class HSliderOption;
class TransportMastersWidget;
template <typename T> class ComboOption;

// Made once by the main window; GUI thread only. The engine's configuration
// and the GUI option store announce their changes here (parameter_changed).
class RCOptionEditor : public OptionEditorContainer, public ShellPage
{
public:
	RCOptionEditor ();
	~RCOptionEditor () override;

	// every row of the key follows (also rows named otherwise than their key),
	// and the rows that depend on it change their sensitivity
	void parameter_changed (std::string const&) override;
	void set_session (VELMOR::Session*) override;

	/* what the rows bind to */
	// the engine dialog's and the transport masters' windows, through their actions
	void show_audio_setup ();
	void show_transport_masters ();
	// the note range of new MIDI tracks as note names ("C4"); set takes a name
	std::string get_default_lower_midi_note ();
	bool set_default_lower_midi_note (std::string);
	std::string get_default_upper_midi_note ();
	bool set_default_upper_midi_note (std::string);
	// a scan for new plug-ins now (modal), then the plug-in manager
	void plugin_scan_refresh ();
	// these formats have no cache here: nothing to clear
	void clear_vst2_cache ();
	void clear_vst2_blacklist ();
	void clear_vst3_cache ();
	void clear_vst3_blacklist ();
	void clear_au_cache ();
	void clear_au_blacklist ();
	// every plug-in's use statistics (count, last use) forgotten
	void plugin_reset_stats ();
	// a modal folder list editor; an accepted list is stored and a rescan offered
	void edit_vst_path (std::string const& title, std::string const& dflt, std::function<std::string ()> get, std::function<bool (std::string)> set);
	// the clip library back to its default folder
	void reset_clip_library_dir ();

	/* a plug-in scan is started by the rows whose change asks for one
	 * (tests replace it) */
	std::function<void ()> scan_hook;

protected:
	// the close-window key hides the preferences
	bool on_key_release_event (GdkEventKey*) override;

private:
	// the engine's configuration (not owned)
	VELMOR::RCConfiguration* _rc_config;
	// Rows kept (owned by their pages) so that parameter_changed can change their
	// sensitivity: the listen options need the monitor bus, the frame-rate
	// following a timecode master, the LTC rows LTC output, the inline
	// preference the plug-in GUI options.
	BoolOption* _solo_listen_option = nullptr;
	ComboOption<VELMOR::ListenPosition>* _listen_position_option = nullptr;
	BoolOption* _sync_framerate_option = nullptr;
	HSliderOption* _ltc_volume_slider = nullptr;
	BoolOption* _ltc_send_continuously_option = nullptr;
	BoolOption* _plugin_prefer_inline_option = nullptr;
	// the transport masters page's widget (owned here)
	std::unique_ptr<TransportMastersWidget> _transport_masters_widget;
	// the note-range rows (their texts limited to note names)
	EntryOption* _lower_midi_note_entry = nullptr;
	EntryOption* _upper_midi_note_entry = nullptr;
	// the GUI option store's changes, into parameter_changed
	sigc::connection _ui_config_connection;

	// the construction's end: the dependent rows set up, "General" shown
	void finish ();
};
