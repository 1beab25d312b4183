// The root view of a GUI whose processor sends it display messages.
#pragma once

#include "framework/GLBaseView.h"
#include "widgets/DisplayMessage.h"

// A root view that holds its GUI's display-message handshake: enable is
// sent when the GUI is shown and disable when it is hidden, so the
// processor writes its display objects only while the GUI is up. The
// derived view calls _msg.init in its constructor and reads the messages in
// its PortEvent. GUI thread.
class GLView_MessagingView : public GLView_BaseView {
public:
	using GLView_BaseView::GLView_BaseView;
	void Show() override
	{
		GLView_BaseView::Show();
		_msg.enable();
	}
	void Hide() override { _msg.disable(); }

	GuiMessages _msg;
};
