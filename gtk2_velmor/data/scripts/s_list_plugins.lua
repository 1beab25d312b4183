velmor { ["type"] = "EditorAction", name = "List Plugins",
	author = "Praxel",
	description = [[Prints the plug-ins of every track and bus, in the order they process, to the scripting console and the log.]] }

function factory () return function ()
	if not Session then return end
	for r in Session:get_routes ():iter () do
		local names = {}
		local i = 0
		while true do
			local p = r:nth_plugin (i)
			if p:isnil () then break end
			names[#names + 1] = p:display_name ()
			i = i + 1
		end
		if #names > 0 then
			print (r:name () .. ": " .. table.concat (names, ", "))
		else
			print (r:name () .. ": (no plug-ins)")
		end
	end
end end

function icon (params) return function (ctx, width, height, fg)
	-- a list: three lines with a bullet each
	local r = ((fg >> 24) & 255) / 255
	local g = ((fg >> 16) & 255) / 255
	local b = ((fg >> 8) & 255) / 255
	ctx:set_source_rgba (r, g, b, 1)
	for i = 1, 3 do
		local y = height * i / 4
		ctx:arc (width * 0.2, y, math.max (1, width / 14), 0, 2 * math.pi)
		ctx:fill ()
		ctx:rectangle (width * 0.35, y - height / 24, width * 0.5, height / 12)
		ctx:fill ()
	end
end end
