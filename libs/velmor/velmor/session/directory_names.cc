/*
 * Gives the folder names declared in the header their one definition, so that code building or
 * comparing paths shares a single spelling.
 */
#include "velmor/session/directory_names.h"

// A const pointer at namespace scope is private to its file by default; the extern declarations in
// the included header are what make these visible elsewhere.
const char* const VELMOR::interchange_dir_name = "interchange";
const char* const VELMOR::peak_dir_name = "peaks";
const char* const VELMOR::dead_dir_name = "dead";
const char* const VELMOR::export_dir_name = "export";
const char* const VELMOR::analysis_dir_name = "analysis";
const char* const VELMOR::plugins_dir_name = "plugins";
const char* const VELMOR::externals_dir_name = "externals";
const char* const VELMOR::sound_dir_name = "audiofiles";
const char* const VELMOR::midi_dir_name = "midifiles";
const char* const VELMOR::video_dir_name = "video";
const char* const VELMOR::templates_dir_name = "templates";
const char* const VELMOR::route_templates_dir_name = "route_templates";
const char* const VELMOR::routestates_dir_name = "route_states";
const char* const VELMOR::surfaces_dir_name = "surfaces";
const char* const VELMOR::theme_dir_name = "themes";
const char* const VELMOR::media_dir_name = "media";
