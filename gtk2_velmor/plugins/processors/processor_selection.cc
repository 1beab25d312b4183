/*
 * Holds one owned node, freeing the old one before announcing any change.
 */
#include "plugins/processors/processor_selection.h"

#include "zelt/xml.h"

ProcessorSelection::~ProcessorSelection ()
{
	delete clipboard;
}

void
ProcessorSelection::set (XMLNode* node)
{
	delete clipboard;
	clipboard = node;
	ClipboardChanged ();
}

void
ProcessorSelection::clear_processors ()
{
	delete clipboard;
	// Without this, the next delete would free it twice.
	clipboard = nullptr;
	ClipboardChanged ();
}
