velmor { ["type"] = "EditorAction", name = "Reset Mixer",
	author = "Praxel",
	description = [[Sets the mixer back where a new session starts it: faders and trims at 0 dB, pans in the centre at full width, no mute, solo or inverted polarity, the console strip's sections and the plug-ins' parameters at their defaults. What goes back, on the tracks and busses and the master, is chosen first.]] }

-- the console strip's parameters: its numbers, with the bands of the
-- numbers that have them (band gain, frequency, Q and bell)
local strip_ids = {}
for id = 0, 56 do strip_ids[#strip_ids + 1] = id end
local banded = { [2] = true, [3] = true, [4] = true, [5] = true }

local function to_default (c)
	if c and not c:isnil () then
		c:set_value (c:normal (), ZELT.GroupControlDisposition.NoGroup)
	end
end

local function off (c)
	if c and not c:isnil () then
		c:set_value (0, ZELT.GroupControlDisposition.NoGroup)
	end
end

-- the routes of the mixer's strips: tracks and busses, and the master when asked
local function mixed (r, with_master)
	local f = r:presentation_info ():flags ()
	local F = VELMOR.PresentationInfo.Flag
	if (f & F.MasterOut) ~= 0 then return with_master end
	return (f & (F.MonitorOut | F.Auditioner | F.SurroundMaster)) == 0
end

function factory () return function ()
	if not Session then return end

	local dlg = {
		{ type = "label", title = "Back to its default, on every track and bus:", align = "left", colspan = 2 },
		{ type = "checkbox", key = "gain", title = "Faders (0 dB)", default = true },
		{ type = "checkbox", key = "trim", title = "Trims (0 dB)", default = true },
		{ type = "checkbox", key = "pan", title = "Pans (centre, full width)", default = true },
		{ type = "checkbox", key = "mute", title = "Mutes off", default = true },
		{ type = "checkbox", key = "solo", title = "Solos off", default = true },
		{ type = "checkbox", key = "polarity", title = "Polarity (no channel inverted)", default = true },
		{ type = "checkbox", key = "strip", title = "Console strip sections (EQ, filters, dynamics, de-esser, denoiser)", default = true },
		{ type = "checkbox", key = "plugins", title = "Plug-in parameters", default = true },
		{ type = "checkbox", key = "enable", title = "Bypassed plug-ins back in", default = false },
		{ type = "checkbox", key = "remove", title = "Remove the plug-ins", default = false },
		{ type = "hseparator", title = "", colspan = 2 },
		{ type = "checkbox", key = "master", title = "The master bus too", default = true },
	}
	local rv = LuaDialog.Dialog ("Reset Mixer", dlg):run ()
	if not rv then return end

	if rv["remove"] then
		local q = LuaDialog.Message ("Reset Mixer", "Remove every plug-in of the tracks and busses?\nThis cannot be undone.",
			LuaDialog.MessageType.Question, LuaDialog.ButtonType.Yes_No):run ()
		if q ~= LuaDialog.Response.Yes then return end
	end

	for r in Session:get_routes ():iter () do
		if mixed (r, rv["master"]) then
			if rv["gain"] then to_default (r:gain_control ()) end
			if rv["trim"] then to_default (r:trim_control ()) end
			if rv["pan"] then
				to_default (r:pan_azimuth_control ())
				to_default (r:pan_width_control ())
			end
			if rv["mute"] then off (r:mute_control ()) end
			if rv["solo"] then off (r:solo_control ()) end
			if rv["polarity"] then off (r:phase_control ()) end
			if rv["strip"] then
				for _, id in ipairs (strip_ids) do
					for band = 0, (banded[id] and 3 or 0) do
						to_default (r:strip_control (id, band))
					end
				end
			end

			local plugins = {}
			local i = 0
			while true do
				local p = r:nth_plugin (i)
				if p:isnil () then break end
				plugins[#plugins + 1] = p
				i = i + 1
			end
			for _, p in ipairs (plugins) do
				local pi = p:to_insert ()
				if not pi:isnil () then
					if rv["plugins"] then pi:reset_parameters_to_default () end
					if rv["enable"] and not pi:enabled () then pi:enable (true) end
				end
			end
			if rv["remove"] then
				for _, p in ipairs (plugins) do r:remove_processor (p) end
			end
		end
	end
end end

function icon (params) return function (ctx, width, height, fg)
	-- three faders, their knobs all at the same height
	local r = ((fg >> 24) & 255) / 255
	local g = ((fg >> 16) & 255) / 255
	local b = ((fg >> 8) & 255) / 255
	ctx:set_source_rgba (r, g, b, 1)
	ctx:set_line_width (math.max (1, width / 16))
	for i = 1, 3 do
		local x = math.floor (width * i / 4) + 0.5
		ctx:move_to (x, height * 0.15)
		ctx:line_to (x, height * 0.85)
		ctx:stroke ()
		ctx:rectangle (x - width / 10, height * 0.4, width / 5, height / 8)
		ctx:fill ()
	end
end end
