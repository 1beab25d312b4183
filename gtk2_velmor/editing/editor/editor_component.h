#pragma once

/* The base of the editor's side pages and overview strips: each knows the
 * editor it belongs to and owns nothing of it. */

class Editor;

/* A mix-in: it only holds the editor reference. */
class EditorComponent
{
public:
	explicit EditorComponent (Editor& e)
		: _editor (e)
	{
	}
	virtual ~EditorComponent () {}

protected:
	Editor& _editor;
};
