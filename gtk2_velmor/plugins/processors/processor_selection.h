#pragma once

/* The processor clipboard: the saved states of the processors copied or cut
 * out of a processor box, pasted into any box that shares it. The root node
 * is named "copy" or "cut" after what filled it. */

#include <sigc++/signal.h>

#include "zelt/signals.h"

class XMLNode;

class ProcessorSelection : public ZELT::ScopedConnectionList
{
public:
	ProcessorSelection () {}
	~ProcessorSelection ();

	/* takes ownership of `node` as the new content */
	void set (XMLNode* node);
	void clear_processors ();

	XMLNode* clipboard = nullptr;
	sigc::signal<void> ClipboardChanged;

private:
	ProcessorSelection (ProcessorSelection const&) = delete;
};
