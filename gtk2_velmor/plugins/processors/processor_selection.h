#pragma once

/* The processor clipboard: the saved states of the processors copied or cut
 * out of a processor box, pasted into any box that shares it. The root node
 * is named "copy" or "cut" after what filled it. */

#include <sigc++/signal.h>

#include "zelt/signals.h"

class XMLNode;

// Owned by whoever makes the boxes that share it (the editor's and mixer's
// selection derives from it; the monitor section and cue strips have their
// own); GUI thread only.
class ProcessorSelection : public ZELT::ScopedConnectionList
{
public:
	ProcessorSelection () {}
	~ProcessorSelection ();

	/* takes ownership of `node` as the new content */
	// (deleting the old one) and emits ClipboardChanged
	void set (XMLNode* node);
	// empties the clipboard and emits ClipboardChanged
	void clear_processors ();

	// owned; null when empty
	XMLNode* clipboard = nullptr;
	// after every set or clear
	sigc::signal<void> ClipboardChanged;

private:
	ProcessorSelection (ProcessorSelection const&) = delete;
};
