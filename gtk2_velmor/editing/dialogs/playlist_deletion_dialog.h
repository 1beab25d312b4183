#pragma once

/* The question the engine asks about a playlist no track uses, while it
 * cleans the session up: keep it, delete it, delete every unused one, keep
 * the remaining ones, or cancel the clean-up. */

#include <memory>

#include "windows/velmor_dialog.h"

namespace VELMOR {
class Playlist;
}

/* Asked in the thread that cleans the session up: the editor connects ask ()
 * to the session's AskAboutPlaylistDeletion directly. */
class PlaylistDeletionDialog : public VelmorDialog
{
public:
	explicit PlaylistDeletionDialog (std::shared_ptr<VELMOR::Playlist>);

	/* the engine's answer for a response of the dialog: 0 keep, 1 delete,
	 * 2 delete this and the remaining unused ones, -2 keep this and the
	 * remaining ones, -1 cancel */
	static int result_of (int response);

	/* asks (modally) and gives the engine's answer */
	static int ask (std::shared_ptr<VELMOR::Playlist>);
};
