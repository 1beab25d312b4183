#include "luabinder/luabinder.h"

#include "editing/public_editor.h"

#include "scripting/lua_bindings.h"
#include "scripting/luainstance.h"

void
LuaInstance::register_classes (lua_State* L, bool sandbox)
{
	VELMOR::LuaBindings::stddef (L);
	VELMOR::LuaBindings::common (L);
	VELMOR::LuaBindings::non_rt (L);
	VELMOR::LuaBindings::osc (L);

	luabinder::Namespace (L, "VelmorUI")
		/* the editor is handed to scripts as the global "Editor"; none of its
		 * operations are scriptable yet */
		.begin_class<PublicEditor> ("Editor").end_class ()
		.begin_namespace ("InsertAt")
			.add_constant ("First", 0)
			.add_constant ("BeforeSelection", 1)
			.add_constant ("AfterSelection", 2)
			.add_constant ("Last", 3)
		.end_namespace ();

	/* Starting processes ("os" "execute" and "forkexec") is for scripts the
	 * user runs on purpose; no interpreter gets it yet, sandboxed or not. */
	(void) sandbox;
}
