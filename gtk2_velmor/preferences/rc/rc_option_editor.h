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

class RCOptionEditor : public OptionEditorContainer, public ShellPage
{
public:
	RCOptionEditor ();
	~RCOptionEditor () override;

	void parameter_changed (std::string const&) override;
	void set_session (VELMOR::Session*) override;
	Gtk::Window* get (bool create = false) override;

	/* what the rows bind to */
	void show_audio_setup ();
	void show_transport_masters ();
	std::string get_default_lower_midi_note ();
	bool set_default_lower_midi_note (std::string);
	std::string get_default_upper_midi_note ();
	bool set_default_upper_midi_note (std::string);
	void plugin_scan_refresh ();
	void clear_vst2_cache ();
	void clear_vst2_blacklist ();
	void clear_vst3_cache ();
	void clear_vst3_blacklist ();
	void clear_au_cache ();
	void clear_au_blacklist ();
	void plugin_reset_stats ();
	void edit_vst_path (std::string const& title, std::string const& dflt, std::function<std::string ()> get, std::function<bool (std::string)> set);
	void reset_clip_library_dir ();

	/* a plug-in scan is started by the rows whose change asks for one
	 * (tests replace it) */
	std::function<void ()> scan_hook;

protected:
	bool on_key_release_event (GdkEventKey*) override;

private:
	VELMOR::RCConfiguration* _rc_config;
	BoolOption* _solo_listen_option = nullptr;
	ComboOption<VELMOR::ListenPosition>* _listen_position_option = nullptr;
	BoolOption* _sync_framerate_option = nullptr;
	HSliderOption* _ltc_volume_slider = nullptr;
	BoolOption* _ltc_send_continuously_option = nullptr;
	BoolOption* _plugin_prefer_inline_option = nullptr;
	std::unique_ptr<TransportMastersWidget> _transport_masters_widget;
	EntryOption* _lower_midi_note_entry = nullptr;
	EntryOption* _upper_midi_note_entry = nullptr;
	sigc::connection _ui_config_connection;

	void finish ();
};
