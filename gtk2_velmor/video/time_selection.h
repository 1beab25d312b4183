#pragma once

/* The selected time ranges of the editor as the video export takes them:
 * the editor's own time selection. */

#include "editing/context/track_view_list.h"
