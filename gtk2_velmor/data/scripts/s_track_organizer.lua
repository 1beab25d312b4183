velmor { ["type"] = "EditorAction", name = "Track Organizer",
	author = "Praxel",
	description = [[Lists every track and bus with its name, its place in the order, its route group, whether it is active and whether it goes: change any of them and OK applies them all in one go.]] }

-- the routes a user orders: tracks and busses (not the master, the monitor
-- section, foldback busses, the console's mix busses or the program's own)
local function organized (r)
	local f = r:presentation_info ():flags ()
	local F = VELMOR.PresentationInfo.Flag
	local special = F.MasterOut | F.MonitorOut | F.Auditioner | F.FoldbackBus | F.SurroundMaster | F.PraxelBus
	return (f & special) == 0
end

local function group_name (r)
	local g = r:route_group ()
	if g then return g:name () end
	return ""
end

function factory () return function ()
	if not Session then return end

	local routes = {}
	for r in Session:get_routes ():iter () do
		if organized (r) then routes[#routes + 1] = r end
	end
	if #routes == 0 then
		LuaDialog.Message ("Track Organizer", "The session has no tracks or busses.", LuaDialog.MessageType.Info, LuaDialog.ButtonType.Close):run ()
		return
	end
	table.sort (routes, function (a, b) return a:presentation_info ():order () < b:presentation_info ():order () end)

	local no_group = "(No Group)"
	local groups = { [no_group] = "" }
	for g in Session:route_groups ():iter () do
		groups[g:name ()] = g:name ()
	end

	local dlg = {
		{ type = "label", title = "Place 1 comes first; a track moved to a place that another keeps goes before it.", align = "left", colspan = 8 },
		{ type = "hseparator", title = "", colspan = 8 },
	}
	for i, r in ipairs (routes) do
		local g = group_name (r)
		dlg[#dlg + 1] = { type = "entry", key = "name" .. i, title = tostring (i), default = r:name (), col = 0, colspan = 2 }
		dlg[#dlg + 1] = { type = "number", key = "place" .. i, title = "Place", min = 1, max = #routes, default = i, col = 2, colspan = 2 }
		dlg[#dlg + 1] = { type = "dropdown", key = "group" .. i, title = "Group", values = groups, default = g ~= "" and g or no_group, col = 4, colspan = 2 }
		dlg[#dlg + 1] = { type = "checkbox", key = "active" .. i, title = "Active", default = r:active (), col = 6 }
		dlg[#dlg + 1] = { type = "checkbox", key = "remove" .. i, title = "Remove", default = false, col = 7 }
	end

	local rv = LuaDialog.Dialog ("Track Organizer", dlg):run ()
	if not rv then return end

	-- what goes, asked once more: a removal cannot be undone
	local gone = {}
	for i, r in ipairs (routes) do
		if rv["remove" .. i] then gone[#gone + 1] = r:name () end
	end
	local remove = #gone > 0
	if remove then
		local q = LuaDialog.Message ("Track Organizer",
			"Remove " .. table.concat (gone, ", ") .. "?\nThis cannot be undone.",
			LuaDialog.MessageType.Question, LuaDialog.ButtonType.Yes_No):run ()
		remove = q == LuaDialog.Response.Yes
	end

	-- the places the routes have now, handed out again in the new order
	local orders = {}
	local kept = {}
	for i, r in ipairs (routes) do
		orders[#orders + 1] = r:presentation_info ():order ()
		if not (remove and rv["remove" .. i]) then
			kept[#kept + 1] = { route = r, index = i, place = rv["place" .. i] or i }
		end
	end

	local refused = {}
	for _, k in ipairs (kept) do
		local r, i = k.route, k.index
		local name = rv["name" .. i]
		if name and name ~= "" and name ~= r:name () then
			if not r:set_name (name) then refused[#refused + 1] = r:name () .. " -> " .. name end
		end
		local active = rv["active" .. i]
		if active ~= nil and active ~= r:active () then r:set_active (active) end
		local want = rv["group" .. i] or ""
		if want ~= group_name (r) then
			local old = r:route_group ()
			if old then old:remove (r) end
			if want ~= "" then
				local g = Session:route_group_by_name (want)
				if g then g:add (r) end
			end
		end
	end

	-- by place; at a place that one kept and another was moved to, the
	-- moved one first; else as they were
	table.sort (kept, function (a, b)
		if a.place ~= b.place then return a.place < b.place end
		local am, bm = a.place ~= a.index, b.place ~= b.index
		if am ~= bm then return am end
		return a.index < b.index
	end)
	for n, k in ipairs (kept) do
		if k.route:presentation_info ():order () ~= orders[n] then
			k.route:set_presentation_order (orders[n])
		end
	end

	if remove then
		for i, r in ipairs (routes) do
			if rv["remove" .. i] then Session:remove_route (r) end
		end
	end

	if #refused > 0 then
		LuaDialog.Message ("Track Organizer",
			"These names were not taken (another track or bus has the name, or it is not allowed):\n" .. table.concat (refused, "\n"),
			LuaDialog.MessageType.Warning, LuaDialog.ButtonType.Close):run ()
	end
end end

function icon (params) return function (ctx, width, height, fg)
	-- rows of a list, the middle one moved out of line
	local r = ((fg >> 24) & 255) / 255
	local g = ((fg >> 16) & 255) / 255
	local b = ((fg >> 8) & 255) / 255
	ctx:set_source_rgba (r, g, b, 1)
	for i = 1, 3 do
		local x = width * (i == 2 and 0.3 or 0.15)
		ctx:rectangle (x, height * (i / 4) - height / 16, width * 0.55, height / 8)
		ctx:fill ()
	end
end end
